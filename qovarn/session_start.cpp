/*
 * Starting and recording. A recording is refused over the game's own
 * files and over a file that exists unless the command line says to
 * replace it; it is created before the saved level is written, so that a
 * refusal leaves that level as it was.
 */
#include "session_start.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "own_files.h"
#include "save_file.h"
#include "shown_text.h"

/* Starts the game of setup, on level when it is not null (whose lists the
 * game takes), with the view and the message log that follow it. */
bool session_begin_game(session_t *s, const game_setup_t *setup, dungeon_t *level, char *error,
                        size_t size)
{
  if (!play_start(&s->play, setup->rules, setup->seed, setup->monsters, setup->load, level,
                  setup->reveal)) {
    snprintf(error, size, "out of memory");
    return false;
  }
  return true;
}

/* Starts the replay's game, as its recording says, on the level it was
 * recorded on. */
bool session_start_replay(session_t *s, bool reveal, char *error, size_t size)
{
  const recording_t *r = &s->replay;
  const game_setup_t setup = {.rules = r->rules,
                              .seed = r->seed,
                              .monsters = r->monsters,
                              .load = r->load,
                              .reveal = reveal};
  return session_begin_game(s, &setup, nullptr, error, size) &&
         recording_level_fits(r, &s->play.game.d, s->replay_path, error, size);
}

/* Whether the recording at path leaves the game's own files alone: made
 * over one of them, it would wipe what it keeps. False, with error set,
 * when it would not. */
static bool recording_leaves_own_files(const session_t *s, const char *path, char *error,
                                       size_t size)
{
  const char *own = own_file_named(path);
  if (own)
    snprintf(error, size, "Cannot write recording %s: it is the game's %s", s->shown_record_path,
             own);
  return !own;
}

/* Creates the recording that o asks for, of the game just begun as setup
 * says; false, with error set, when it cannot be written or is refused:
 * one of the game's own files, a file that exists (unless o says to
 * overwrite it), or one that another game is recording into. */
static bool start_recording(session_t *s, const options_t *o, const game_setup_t *setup,
                            char *error, size_t size)
{
  snprintf(s->shown_record_path, sizeof s->shown_record_path, "%s", shown_text(o->record_path));
  if (!recording_leaves_own_files(s, o->record_path, error, size))
    return false;
  if (recording_create(&s->writer, o->record_path, setup->rules, setup->seed, setup->monsters,
                       setup->load, setup->load ? dungeon_digest(&s->play.game.d) : 0,
                       o->overwrite)) {
    s->record = &s->writer;
    return true;
  }
  const char *shown = s->shown_record_path;
  if (errno == EEXIST)
    snprintf(error, size,
             "--record will not replace %s, which exists: name a new file, or add --overwrite "
             "to replace it",
             shown);
  else if (errno == EWOULDBLOCK)
    snprintf(error, size, "another qovarn is recording into %s", shown);
  else
    snprintf(error, size, "Cannot write recording %s: %s", shown, strerror(errno));
  return false;
}

/* Starts the new game that o asks for, which keeps how it began for a
 * save: seeded from the clock unless o gives the seed. */
bool session_start_new_game(session_t *s, const options_t *o, char *error, size_t size)
{
  const game_setup_t setup = {.rules = RULES_LATEST,
                              .seed =
                                  o->seed_given ? o->seed : static_cast<uint32_t>(time(nullptr)),
                              .monsters = o->monsters,
                              .load = o->load,
                              .reveal = o->reveal};
  if (!session_begin_game(s, &setup, nullptr, error, size))
    return false;
  if (!saved_game_begin(&s->save, setup.rules, setup.seed, setup.monsters,
                        setup.load ? &s->play.game.d : nullptr)) {
    snprintf(error, size, "out of memory");
    return false;
  }
  s->save.reveal = setup.reveal;
  /* The recording first: refused, it leaves the saved level as it was. */
  if (o->record_path && !start_recording(s, o, &setup, error, size))
    return false;
  if (o->save)
    save_dungeon(&s->play.game.d);
  return true;
}
