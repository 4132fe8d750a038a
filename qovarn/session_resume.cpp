/*
 * Resuming and checking. A saved game being played elsewhere, damaged,
 * or one the command line would start another game beside, is refused
 * and left where it is; a long play-through shows how far it has come on
 * standard error.
 */
#include "session_resume.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game_snapshot.h"
#include "home_file.h"
#include "progress.h"
#include "session_start.h"
#include "shown_text.h"
#include "text_lines.h"

/* Reads the saved game for the game resumed, under its lock, and
 * remembers which file it came from. SAVED_GAME_NOT_A_FILE too when the
 * lock is held by another qovarn or cannot be taken, error saying which. */
static saved_game_found_t take_saved_game(session_t *s, char *error, size_t size)
{
  saved_game_file_t there;
  if (!saved_game_file_at(s->save_path, &there) && errno == ENOENT)
    return SAVED_GAME_NONE;
  if (!play_lock_take(&s->lock, s->save_path, error, size))
    return SAVED_GAME_NOT_A_FILE;
  /* With the lock held the file stays as it is read: a game that saves it
   * anew holds the lock, and any other saves only where no saved game is. */
  const saved_game_found_t found = saved_game_read(s->save_path, &s->save, error, size);
  if (found == SAVED_GAME_READ && !saved_game_file_at(s->save_path, &s->own)) {
    saved_game_free(&s->save);
    return SAVED_GAME_NONE; /* ended meanwhile by the game that held the lock */
  }
  if (found != SAVED_GAME_READ)
    play_lock_release(&s->lock);
  return found;
}

/* Reads the saved game, if there is one, for it to be resumed: a damaged
 * one, one being played elsewhere, or one that o would start another game
 * beside, is refused and left where it is. A game played needs a HOME to
 * keep its files in; a replay needs none, and so no saved game. */
bool session_find_saved_game(const options_t *o, session_t *s, char *error, size_t size)
{
  if (!saved_game_path(s->save_path, sizeof s->save_path, error, size))
    return o->replay_path != nullptr;
  /* Made only once the game is sure to start; wrong already, it stops it. */
  if (!o->replay_path && !home_file_dir_ready(false, error, size) && error[0] != '\0')
    return false;
  const bool new_game = options_new_game(o) != nullptr;
  const saved_game_found_t found = new_game ? saved_game_read(s->save_path, &s->save, error, size)
                                            : take_saved_game(s, error, size);
  if (found == SAVED_GAME_NOT_A_FILE)
    return o->replay_path != nullptr;
  if (const char *option = found != SAVED_GAME_NONE ? options_new_game(o) : nullptr) {
    snprintf(error, size,
             "a saved game waits in %s, so %s cannot start another: run qovarn alone to "
             "resume it, or qovarn --discard to remove it",
             shown_text(s->save_path), option);
    return false;
  }
  if (found == SAVED_GAME_REFUSED) {
    const size_t used = strlen(error);
    snprintf(error + used, size - used, "; qovarn --discard removes it");
    return false;
  }
  if (found == SAVED_GAME_NONE && o->action == ACTION_CHECK) {
    snprintf(error, size, "there is no saved game in %s to check", shown_text(s->save_path));
    return false;
  }
  if (found == SAVED_GAME_READ)
    s->began = BEGAN_RESUMED;
  return true;
}

/* Starts the saved game again and plays its keys through without a
 * screen, to where it was saved, as they were played then: the player
 * remembers the same cells and messages. They must leave the game going.
 * A long one shows how far it has come on standard error. */
static bool replay_saved_game(session_t *s, char *error, size_t size)
{
  const recording_t *r = &s->save.game;
  dungeon_t level = {};
  if (r->load && saved_game_level(&s->save, &level)) {
    snprintf(error, size, "out of memory"); /* saved_game_read parsed it once */
    return false;
  }
  const game_setup_t setup = {.rules = r->rules,
                              .seed = r->seed,
                              .monsters = r->monsters,
                              .load = r->load,
                              .reveal = s->save.reveal};
  if (!session_begin_game(s, &setup, r->load ? &level : nullptr, error, size))
    return false;
  bool followed = play_follow(&s->play);
  progress_t progress;
  progress_start(&progress, stderr, "Resuming the saved game", progress_clock_ms());
  for (uint32_t used = 0; used < r->key_count && s->play.game.state == GAME_PLAYING; used++) {
    play_take(&s->play, r->keys[used]);
    followed = followed && play_follow(&s->play);
    progress_show(&progress, progress_clock_ms(), used + 1, r->key_count);
  }
  progress_end(&progress);
  if (!followed)
    snprintf(error, size, "out of memory");
  else if (s->play.game.state != GAME_PLAYING)
    snprintf(error, size,
             "the saved game %s is damaged: its keys play its game to the end; "
             "qovarn --discard removes it",
             shown_text(s->save_path));
  return followed && s->play.game.state == GAME_PLAYING;
}

/* Takes the game up from the state its saved game holds, at once. */
static bool restore_saved_game(session_t *s, char *error, size_t size)
{
  game_snapshot_t st;
  uint32_t line = 0;
  if (saved_game_state(&s->save, &st, &line)) {
    snprintf(error, size, "out of memory"); /* saved_game_read read it once */
    return false;
  }
  const bool taken = play_restore(&s->play, &st, s->save.reveal);
  if (!taken)
    snprintf(error, size, "out of memory");
  return taken;
}

/* The first word of the line of text at which it and other part; they do. */
static void first_difference(const char *text, const char *other, char *word, size_t size)
{
  size_t line_start = 0;
  for (size_t at = 0; text[at] != '\0' && text[at] == other[at]; at++) {
    if (text[at] == '\n')
      line_start = at + 1;
  }
  const char *line = text + line_start;
  snprintf(word, size, "%.*s", static_cast<int>(strcspn(line, " \n")), line);
}

/* Whether the game in s, replayed from its keys, is in the state its saved
 * game holds; false with the first item where they part in error. */
static bool keys_lead_to_state(session_t *s, char *error, size_t size)
{
  game_snapshot_t st;
  uint32_t line = 0;
  char *want = nullptr;
  char *got = nullptr;
  size_t want_size = 0;
  size_t got_size = 0;
  bool laid_out = false;
  if (!saved_game_state(&s->save, &st, &line)) {
    FILE *f = open_memstream(&want, &want_size);
    laid_out =
        f && game_snapshot_write(f, &st.game, &st.memory, &st.log, st.message, st.unknown_key);
    if (f && fclose(f) != 0)
      laid_out = false;
    game_snapshot_free(&st);
  }
  laid_out = laid_out && play_lay_out_state(&s->play, &got, &got_size);
  const bool same = laid_out && want_size == got_size && memcmp(want, got, want_size) == 0;
  if (!laid_out) {
    snprintf(error, size, "out of memory");
  } else if (!same) {
    char word[TEXT_LINE_SIZE];
    first_difference(want, got, word, sizeof word);
    snprintf(error, size,
             "the saved game %s is damaged: its keys lead to another game than its state "
             "(they part at \"%s\"); qovarn --discard removes it",
             shown_text(s->save_path), word);
  }
  free(want);
  free(got);
  return same;
}

/* Takes up the saved game: from its state at once, unless there is none
 * (a saved game of version 1) or check asks for its keys to be played
 * through first and to lead to that state. */
bool session_resume(session_t *s, bool reveal, bool check, char *error, size_t size)
{
  s->save.reveal = s->save.reveal || reveal;
  if (s->save.state && !check)
    return restore_saved_game(s, error, size);
  return replay_saved_game(s, error, size) &&
         (!s->save.state || keys_lead_to_state(s, error, size));
}
