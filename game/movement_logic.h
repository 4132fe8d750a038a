#ifndef MOVEMENT_LOGIC_H
#define MOVEMENT_LOGIC_H

/*
 * Which cell a monster wants to enter next, chosen from its four
 * characteristic bits: NPC_SMART, NPC_TELE, NPC_TUNNEL and NPC_ERRATIC.
 * The answer is a wish, not a move: this module never looks at who stands
 * on a cell, never moves anyone and never changes the level.
 *
 * What the game program provides:
 *  - One dungeon_t for the level being played, alive across every call,
 *    with hardness as the generator or the loader left it, player_pos kept
 *    equal to the player character's cell, and pc_sight[y][x] non-zero
 *    exactly for the cells the player character can see now. characters is
 *    not read here.
 *  - For each monster a character_t whose player is null, whose monster
 *    points to its monster_t, and whose pos is the monster's cell on the
 *    level. The monster_t has its characteristics set and last_seen
 *    initialised to a cell of the level, and it keeps last_seen from turn
 *    to turn: monster_move writes it and reads it back on the next turn. A
 *    smart monster that is not telepathic heads for that first value until
 *    the player first comes into its sight; every other monster overwrites
 *    it on every call, so for them its first value never matters.
 *  - The random generator seeded once (srand) before the first monster
 *    turn. Each call draws through randrange and randchance in a fixed
 *    order, so one seed and one sequence of calls give the same moves.
 *
 * What the game program does with it: on a monster's turn, call
 * monster_move and apply the answer itself. The answer may be rock, even
 * for a monster that does not tunnel (a dumb one steps straight at its
 * target), a cell where another character stands, or the player's cell.
 * Refusing rock, digging, fighting, and updating pos, characters and the
 * screen are all the game program's. Calls must not overlap: one thread,
 * and the smart move runs a distance map, which allows one run at a time.
 *
 * Cost: a smart monster's call is one full distance-map run over the level
 * into a grid on the stack. Every other call allocates nothing and costs
 * its random draws.
 */

#include "dungeon.h"

QOVARN_BEGIN_C

/*
 * The cell monster c wants to enter on level d; its own cell means it
 * stays. Updates c->monster->last_seen and writes nothing else.
 *
 * c must be a monster (player null, monster set) standing on the level.
 * Outside that contract the call still never reads outside a grid:
 *  - A monster whose pos lies off the grid stays where it is, with no draw
 *    and last_seen left unchanged.
 *  - A monster on the border ring moves as any other: its random step goes
 *    into the interior, and its smart window is clipped to the grid.
 *  - A smart monster whose last_seen lies off the grid finds every cell
 *    unreachable, as if its target were rock, and asks for the cell to its
 *    right.
 * A monster that does not tunnel and has no open cell around it, when it
 * would take a random step, stays on its own cell with no draw for the
 * step (an erratic one has still made its one chance draw).
 */
position_t monster_move(dungeon_t *d, character_t *c);

QOVARN_END_C

#endif /* MOVEMENT_LOGIC_H */
