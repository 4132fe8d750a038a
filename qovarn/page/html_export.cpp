/*
 * The export: one pass over the recording that is at once the replay's
 * check and the capture of its screens, so that a page costs its game
 * once, not twice. The page goes to a file that takes out_path's name only
 * when the keys turned out to fit their game and every byte was written.
 *
 * Owns, for the length of the call, the game, the screen without a
 * terminal and the page.
 */
#include "html_export.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "file_replace.h"
#include "game_view.h"
#include "home_file.h"
#include "html_page.h"
#include "own_files.h"
#include "progress.h"
#include "scores.h"
#include "screen_capture.h"
#include "shown_text.h"

/* Room for the title and the caption. */
static constexpr size_t CAPTION_SIZE = 256;

static const char *outcome(game_state_t state)
{
  if (state == GAME_PLAYING)
    return "cut short"; /* an interrupted recording */
  return score_outcome_word(score_outcome_of(state));
}

/* Adds the screen as it stands to the page. */
static bool add_screen(html_page_t *page, frame_t *frame)
{
  capture_screen_read(frame);
  return html_page_add_frame(page, frame);
}

/* Draws the screen after a key and adds it to the page; false, with
 * *drawn false when memory ran out for the drawing, when it is not. */
static bool show_and_add(game_view_t *v, game_t *g, html_page_t *page, frame_t *frame, bool *drawn)
{
  *drawn = view_show(v, g);
  return *drawn && add_screen(page, frame);
}

/* Plays r into page; false when a frame was refused, or could not be drawn
 * (*drawn false). *fits says whether the keys fit their game, with the
 * replay's words in error when not. A long game shows how far it has come
 * on standard error. */
static bool play_into(const recording_t *r, const char *recording_path, game_view_t *v, game_t *g,
                      html_page_t *page, bool *drawn, bool *fits, char *error, size_t size)
{
  frame_t frame;
  bool added = show_and_add(v, g, page, &frame, drawn);
  progress_t progress;
  progress_start(&progress, stderr, "Making the page", progress_clock_ms());
  uint32_t used = 0;
  while (added && g->state == GAME_PLAYING && used < r->key_count) {
    view_command(v, g, r->keys[used++]);
    added = show_and_add(v, g, page, &frame, drawn);
    progress_show(&progress, progress_clock_ms(), used, r->key_count);
  }
  progress_end(&progress);
  *fits =
      added && recording_keys_fit(r, used, g->state == GAME_PLAYING, recording_path, error, size);
  if (!*fits || g->state == GAME_QUIT)
    return added;
  /* The last screen, as a replay leaves it: where an interrupted game
   * stops, or the end screen (whose key is read from /dev/null: none, at
   * once). */
  if (g->state == GAME_PLAYING && !(*drawn = view_show_cut(v, g, used)))
    return false;
  if (g->state != GAME_PLAYING)
    view_show_end(g);
  return add_screen(page, &frame);
}

/* The game g of r into the page written to out, the whole level when
 * reveal is set. */
static bool write_page(const recording_t *r, const char *recording_path, game_t *g, bool reveal,
                       FILE *out, const char *out_path, char *error, size_t size)
{
  char title[CAPTION_SIZE];
  const char *monsters = r->monsters == 1 ? "monster" : "monsters";
  snprintf(title, sizeof title, "qovarn: seed %u, %u %s", r->seed, r->monsters, monsters);
  html_page_t *page = html_page_begin(out, title);
  if (!page || !capture_screen_open(EXPORT_TERM)) {
    html_page_abandon(page);
    snprintf(error, size, page ? "cannot open a screen of type " EXPORT_TERM : "out of memory");
    return false;
  }
  bool fits = false;
  bool drawn = true;
  /* A page is no terminal's output, so NO_COLOR is not its business; its
   * own styles draw the screen for a light or a dark page. */
  game_view_t view;
  view_init(&view, reveal);
  view_start_looks(&view, true, BACKGROUND_DARK);
  const bool added = play_into(r, recording_path, &view, g, page, &drawn, &fits, error, size);
  view_free(&view);
  capture_screen_close();
  char caption[CAPTION_SIZE];
  snprintf(caption, sizeof caption, "qovarn, seed %u, %u %s, %s level: %u %s, %s.", r->seed,
           r->monsters, monsters, r->load ? "the saved" : "a new", r->key_count,
           r->key_count == 1 ? "key" : "keys", outcome(g->state));
  const bool finished = html_page_finish(page, caption);
  const int write_error = errno;
  if (!drawn)
    snprintf(error, size, "out of memory");
  else if (!added)
    snprintf(error, size, "Cannot write %s: its screens have more looks than a page holds",
             shown_text(out_path));
  else if (fits && !finished)
    snprintf(error, size, "Cannot write %s: %s", shown_text(out_path), strerror(write_error));
  return added && fits && finished;
}

/* The page of g, written beside out_path and renamed over it once whole. */
static bool replace_page(const recording_t *r, const char *recording_path, game_t *g, bool reveal,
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
  if (!write_page(r, recording_path, g, reveal, out.f, out_path, error, size)) {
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
  game_t g;
  if (!game_start_as(&g, r->rules, r->seed, r->monsters, r->load, nullptr)) {
    snprintf(error, size, "out of memory");
    return false;
  }
  const bool written = recording_level_fits(r, &g.d, recording_path, error, size) &&
                       replace_page(r, recording_path, &g, reveal, out_path, error, size);
  game_end(&g);
  return written;
}
