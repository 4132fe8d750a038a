/*
 * The export: one pass over the recording that is at once the replay's
 * check and the capture of its screens, so that a page costs its game
 * once, not twice. The page goes to a file that takes out_path's name only
 * when the keys turned out to fit their game and every byte was written.
 *
 * Owns, for the length of the call, the game's play, whose screens the
 * page shows, and the page.
 */
#include "html_export.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "file_replace.h"
#include "home_file.h"
#include "html_page.h"
#include "own_files.h"
#include "play.h"
#include "progress.h"
#include "scores.h"
#include "shown_text.h"

/* Room for the title and the caption. */
static constexpr size_t CAPTION_SIZE = 256;

static const char *outcome(game_state_t state)
{
  if (state == GAME_PLAYING)
    return "cut short"; /* an interrupted recording */
  return score_outcome_word(score_outcome_of(state));
}

/* Plays r into page, the screens composed by p; false when a frame was
 * refused, or could not be drawn (*drawn false). *fits says whether the
 * keys fit their game, with the replay's words in error when not. A long
 * game shows how far it has come on standard error. */
static bool play_into(const recording_t *r, const char *recording_path, play_t *p,
                      html_page_t *page, bool *drawn, bool *fits, char *error, size_t size)
{
  game_t *g = &p->game;
  *drawn = play_show(p) != PLAY_NO_MEMORY;
  bool added = *drawn && html_page_add_frame(page, &p->screen);
  progress_t progress;
  progress_start(&progress, stderr, "Making the page", progress_clock_ms());
  uint32_t used = 0;
  while (added && g->state == GAME_PLAYING && used < r->key_count) {
    play_take(p, r->keys[used++]);
    *drawn = play_show(p) != PLAY_NO_MEMORY;
    added = *drawn && html_page_add_frame(page, &p->screen);
    progress_show(&progress, progress_clock_ms(), used, r->key_count);
  }
  progress_end(&progress);
  *fits =
      added && recording_keys_fit(r, used, g->state == GAME_PLAYING, recording_path, error, size);
  if (!*fits || g->state == GAME_QUIT)
    return added;
  /* The last screen, as a replay leaves it: where an interrupted game
   * stops, or the end screen. */
  if (g->state == GAME_PLAYING && !(*drawn = play_show_cut(p, used)))
    return false;
  if (g->state != GAME_PLAYING)
    play_show_end(p);
  return html_page_add_frame(page, &p->screen);
}

/* The game of r, started in p, into the page written to out. */
static bool write_page(const recording_t *r, const char *recording_path, play_t *p, FILE *out,
                       const char *out_path, char *error, size_t size)
{
  char title[CAPTION_SIZE];
  const char *monsters = r->monsters == 1 ? "monster" : "monsters";
  snprintf(title, sizeof title, "qovarn: seed %u, %u %s", r->seed, r->monsters, monsters);
  html_page_t *page = html_page_begin(out, title);
  if (!page) {
    snprintf(error, size, "out of memory");
    return false;
  }
  /* The game plays on from the page's screens, unless its level is the
   * terminal's saved one, which a page does not carry. */
  char *recording = nullptr;
  if (!r->load && html_page_can_play()) {
    size_t recording_size = 0;
    FILE *text = open_memstream(&recording, &recording_size);
    const bool written = text && recording_write(text, r);
    if (!text || fclose(text) != 0 || !written) {
      free(recording);
      html_page_abandon(page);
      snprintf(error, size, "out of memory");
      return false;
    }
    html_page_offer_play(page, recording);
  }
  bool fits = false;
  bool drawn = true;
  /* A page is no terminal's output, so NO_COLOR is not its business; its
   * own styles draw the screen for a light or a dark page. Its colours are
   * those of a terminal of 256 that shows dim and keeps its own
   * background. */
  play_set_looks(p, BACKGROUND_DARK, EXPORT_COLOURS, true, CELL_DEFAULT_COLOUR);
  const bool added = play_into(r, recording_path, p, page, &drawn, &fits, error, size);
  const game_t *g = &p->game;
  char caption[CAPTION_SIZE];
  snprintf(caption, sizeof caption, "qovarn, seed %u, %u %s, %s level: %u %s, %s.", r->seed,
           r->monsters, monsters, r->load ? "the saved" : "a new", r->key_count,
           r->key_count == 1 ? "key" : "keys", outcome(g->state));
  const bool finished = html_page_finish(page, caption);
  const int write_error = errno;
  free(recording);
  if (!drawn)
    snprintf(error, size, "out of memory");
  else if (!added)
    snprintf(error, size, "Cannot write %s: its screens have more looks than a page holds",
             shown_text(out_path));
  else if (fits && !finished)
    snprintf(error, size, "Cannot write %s: %s", shown_text(out_path), strerror(write_error));
  return added && fits && finished;
}

/* The page of p's game, written beside out_path and renamed over it once whole. */
static bool replace_page(const recording_t *r, const char *recording_path, play_t *p,
                         const char *out_path, char *error, size_t size)
{
  if (home_file_same(recording_path, out_path)) {
    snprintf(error, size, "the page would replace its own recording %s", shown_text(out_path));
    return false;
  }
  if (const char *own = own_file_named(out_path)) {
    snprintf(error, size, "Cannot write %s: it is the game's %s", shown_text(out_path), own);
    return false;
  }
  file_replacement_t out;
  if (!file_replace_open(&out, out_path, FILE_REPLACE_NEW_MODE)) {
    snprintf(error, size, "Cannot write %s: %s", shown_text(out_path), strerror(errno));
    return false;
  }
  if (!write_page(r, recording_path, p, out.f, out_path, error, size)) {
    file_replace_abandon(&out);
    return false;
  }
  if (!file_replace_commit(&out)) {
    snprintf(error, size, "Cannot write %s: %s", shown_text(out_path), strerror(errno));
    return false;
  }
  return true;
}

bool export_html(const recording_t *r, const char *recording_path, const char *out_path,
                 bool reveal, char *error, size_t size)
{
  /* The level first: loading a saved one may end the program, and nothing
   * of the page may be there then. */
  static play_t p; /* static: a game's play is too big for the stack to spare */
  if (!play_start(&p, r->rules, r->seed, r->monsters, r->load, nullptr, reveal)) {
    snprintf(error, size, "out of memory");
    return false;
  }
  const bool written = recording_level_fits(r, &p.game.d, recording_path, error, size) &&
                       replace_page(r, recording_path, &p, out_path, error, size);
  play_free(&p);
  return written;
}

bool export_game_page(const char *out_path, char *error, size_t size)
{
  if (!html_page_can_play()) {
    snprintf(error, size,
             "this qovarn was built without the game for the browser (emscripten was missing)");
    return false;
  }
  file_replacement_t out;
  if (!file_replace_open(&out, out_path, FILE_REPLACE_NEW_MODE)) {
    snprintf(error, size, "Cannot write %s: %s", shown_text(out_path), strerror(errno));
    return false;
  }
  if (!html_page_write_game(out.f)) {
    const int write_error = errno;
    file_replace_abandon(&out);
    snprintf(error, size, "Cannot write %s: %s", shown_text(out_path), strerror(write_error));
    return false;
  }
  if (!file_replace_commit(&out)) {
    snprintf(error, size, "Cannot write %s: %s", shown_text(out_path), strerror(errno));
    return false;
  }
  return true;
}
