#ifndef SAVE_FILE_H
#define SAVE_FILE_H

/*
 * The save file $HOME/.qovarn/dungeon: one level in a big-endian binary
 * layout with a 20-byte header (marker, version, total size), the player's
 * cell, 1680 hardness bytes row by row, and the counted lists of rooms (x,
 * y, w, h), up staircases and down staircases (x, y). The .qovarn directory
 * is never created here.
 *
 * Every failure at this edge (HOME unset, a file that cannot be opened,
 * read or written, a damaged file) prints one "Error: " line on stderr,
 * with the path's unprintable bytes escaped, and ends the program with exit
 * status -1 (255 to the shell). A file that cannot be opened adds a second
 * line, the reason and what to do ("mkdir -p" for a missing .qovarn).
 */

#include <cstddef>
#include <cstdio>

#include "dungeon.h"

#define FILENAME "/.qovarn/dungeon"
#define FILETYPE_MARKER "QOVARN-S2019"
#define VERSION 0

/* Header, player cell, hardness grid and the three counts: the size of a
 * file with empty lists. */
#define SAVE_FILE_FIXED_SIZE 1708
/* The largest file that holds data: every count at its 16-bit maximum. */
#define SAVE_FILE_MAX_SIZE (SAVE_FILE_FIXED_SIZE + 8 * 65535)

QOVARN_BEGIN_C

/* HOME followed directly by FILENAME, in a malloc'd string the caller
 * frees; null when the allocation fails. home is used as it stands. */
char *save_path_from_home(const char *home);

/* Opens the save file with mode ("w" to save, "r" to load); the caller
 * closes the stream. When HOME is unset, or the file cannot be opened
 * ("Error: Cannot open file: <path>"), it reports and exits with -1. */
FILE *open_save_file(const char *mode);

/* Big-endian integers, one byte at a time. A failed write shows in
 * ferror(f). A read that meets the end of the file or an error leaves *val
 * as it was; feof(f) or ferror(f) then tells which. */
void write_short(FILE *f, uint16_t val);
void write_int(FILE *f, uint32_t val);
void read_short(FILE *f, uint16_t *val);
void read_int(FILE *f, uint32_t *val);

/* Writes the whole layout of d to f, header first, with the marker,
 * version 0 and the true size. False when the stream reported an error;
 * flushing and closing are the caller's. */
bool write_dungeon(FILE *f, const dungeon_t *d);

/*
 * Reads one level from the len bytes at bytes, laid out as write_dungeon
 * writes it. The header is skipped unread and bytes after the last down
 * staircase are ignored. Returns null on success, having filled hardness,
 * player_pos, the three counts and three freshly malloc'd lists of d (which
 * must not hold lists yet). Otherwise returns a short static description
 * of what is wrong (the data ends early, or the player's cell, a room or a
 * staircase lies outside the 80 x 21 grid, or memory ran out) and leaves d
 * untouched. A border ring that is not 255 everywhere is accepted.
 */
const char *parse_dungeon(const uint8_t *bytes, size_t len, dungeon_t *d);

/* Writes d to the save file; d is unchanged. The new file, with the old
 * one's permissions, is written whole before it takes the save file's name
 * (through file_replace), so a failed save leaves the
 * previous save as it was: an unnamed file in the same directory where the
 * file system allows (so a save killed midway leaves nothing either), else
 * a named one beside the old, renamed over it. Reports and exits with -1 when
 * HOME is unset, when the file cannot be created ("Error: Cannot open
 * file: <path>", as when .qovarn is missing, or when the path is a
 * directory or a file this user may not write) or when a write fails. */
void save_dungeon(dungeon_t *d);

/* A 64-bit digest (FNV-1a) of the level's bytes as write_dungeon lays them
 * out after the header: the player's cell, the hardness grid, the rooms and
 * the staircases. So a level that loads again has the digest it was saved
 * with, whatever the header said, and any other level all but surely has
 * another. */
uint64_t dungeon_digest(const dungeon_t *d);

/* Fills d from the save file through parse_dungeon; d's lists must not be
 * allocated. Reports and exits with -1 when HOME is unset, the file cannot
 * be opened or read, or parse_dungeon refuses it. */
void load_dungeon(dungeon_t *d);

QOVARN_END_C

#endif /* SAVE_FILE_H */
