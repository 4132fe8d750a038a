/*
 * The page's game (see the header). Owns the one play there is, the
 * recording its keys go to (a file of the browser build's own memory file
 * system, read back whole for the page) and the recording being replayed.
 */
#include "web_game.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "scores.h"
#include "words.h"

/* Where, in the build's own memory, the recordings live. */
static constexpr char RECORDING_PATH[] = "/game.rec";
static constexpr char OPENED_PATH[] = "/opened.rec";
/* Named in a message should the recording fail, which a page never sees. */
static constexpr char RECORDING_NAME[] = "the page's recording";
/* A page is drawn for a dark or a light scheme by its own styles; its
 * colours are those of a terminal of 256 that shows dim. */
static constexpr int PAGE_COLOURS = 256;

static play_t play;  /* static: a game's play is too big for the stack */
static bool playing; /* play holds a game */
static recording_writer_t writer = {.fd = -1, .error = 0, .length = 0, .keys = 0};
static recording_t opened;   /* the recording being replayed, or empty */
static char *recording_text; /* web_game_recording's last answer */
static char summary[512];
static char error[WEB_GAME_ERROR_SIZE];

static void stop(void)
{
  if (playing)
    play_free(&play);
  playing = false;
  recording_close(&writer);
  recording_free(&opened);
}

/* Composes the screen as it stands; false when memory ran out. */
static bool show(void)
{
  return play_show(&play) != PLAY_NO_MEMORY;
}

static int64_t ms(double now_ms)
{
  return static_cast<int64_t>(now_ms);
}

/* The game of rules, seed and monsters started in play, its keys going to
 * a new recording. */
static bool start(uint32_t rules, uint32_t seed, uint32_t monsters, bool record)
{
  stop();
  if (!rules_version_find(rules) ||
      !play_start(&play, rules, seed, monsters, false, nullptr, false))
    return false;
  playing = true;
  play_set_looks(&play, BACKGROUND_DARK, PAGE_COLOURS, true, CELL_DEFAULT_COLOUR);
  if (record && !recording_create(&writer, RECORDING_PATH, rules, seed, monsters, false, 0, true))
    return false;
  play_keep_keys(&play, record ? &writer : nullptr, RECORDING_NAME, nullptr);
  return true;
}

bool web_game_new(uint32_t rules, uint32_t seed, uint32_t monsters)
{
  return start(rules, seed, monsters, true) && show();
}

bool web_game_open(const char *text, size_t size, int32_t keys, bool replay)
{
  /* The game in play stays until the recording is known to be good. */
  FILE *f = fopen(OPENED_PATH, "wb");
  const bool written = f && fwrite(text, 1, size, f) == size;
  if (f)
    fclose(f);
  if (!written) {
    snprintf(error, sizeof error, "the recording could not be taken in");
    return false;
  }
  recording_t r;
  if (!recording_read(OPENED_PATH, &r, error, sizeof error))
    return false;
  if (r.load) {
    snprintf(error, sizeof error,
             "this game was played on the terminal's saved level, which a page does not have");
    recording_free(&r);
    return false;
  }
  stop();
  if (!start(r.rules, r.seed, r.monsters, !replay)) {
    recording_free(&r);
    snprintf(error, sizeof error, "out of memory");
    return false;
  }
  opened = r;
  if (replay) {
    play_replay(&play, &opened, RECORDING_NAME);
    return show();
  }
  const uint32_t wanted = keys < 0 ? opened.key_count : static_cast<uint32_t>(keys);
  for (uint32_t used = 0; used < wanted && used < opened.key_count; used++) {
    if (play.game.state != GAME_PLAYING)
      break;
    play_take(&play, opened.keys[used]);
    if (!show())
      return false;
  }
  recording_free(&opened);
  if (play.game.state != GAME_PLAYING)
    recording_finish(&writer);
  return show();
}

int web_game_key(int key, double now_ms)
{
  if (!playing)
    return PLAY_DONE;
  const play_step_t step = play_key(&play, key, ms(now_ms));
  if (step == PLAY_OVER && writer.fd >= 0)
    recording_finish(&writer);
  return step;
}

int web_game_time(double now_ms)
{
  if (!playing)
    return PLAY_DONE;
  return play_time(&play, ms(now_ms));
}

int web_game_wait(double now_ms)
{
  return playing ? play_wait_ms(&play, ms(now_ms)) : -1;
}

const screen_cell_t *web_game_screen(void)
{
  return &play.screen.cells[0][0];
}

int web_game_mode(void)
{
  return playing ? play.mode : PLAY_FINISHED;
}

uint32_t web_game_replayed(void)
{
  return play.replay ? play.used : 0;
}

const char *web_game_recording(void)
{
  free(recording_text);
  recording_text = nullptr;
  FILE *f = fopen(RECORDING_PATH, "rb");
  if (!f)
    return "";
  fseek(f, 0, SEEK_END);
  const long size = ftell(f);
  fseek(f, 0, SEEK_SET);
  recording_text = static_cast<char *>(calloc(static_cast<size_t>(size) + 1, 1));
  if (!recording_text ||
      fread(recording_text, 1, static_cast<size_t>(size), f) != static_cast<size_t>(size)) {
    fclose(f);
    return "";
  }
  fclose(f);
  return recording_text;
}

const char *web_game_summary(void)
{
  if (!playing)
    return "{}";
  const game_t *g = &play.game;
  score_t s = {};
  s.seed = g->seed;
  s.outcome = score_outcome_of(g->state);
  s.kills = g->kills;
  s.turns = g->player_turns;
  s.depth = g->depth;
  s.known = true;
  s.monsters = g->monsters_wanted;
  s.placed = g->monster_count;
  char killer[MONSTER_WORDS_SIZE + 16] = "";
  if (g->state == GAME_LOST)
    words_killer(g, killer, sizeof killer);
  const char *state = g->state == GAME_PLAYING ? "playing" : score_outcome_word(s.outcome);
  snprintf(summary, sizeof summary,
           "{\"state\":\"%s\",\"rules\":%" PRIu32 ",\"seed\":%" PRIu32 ",\"monsters\":%" PRIu32
           ",\"depth\":%" PRIu32 ",\"turns\":%" PRIu32 ",\"kills\":%" PRIu32
           ",\"killer\":\"%s\",\"score\":%" PRIu64 "}",
           state, g->rules->number, g->seed, g->monsters_wanted, g->depth, g->player_turns,
           g->kills, killer, score_points(&s));
  return summary;
}

const char *web_game_error(void)
{
  return error;
}

const char *web_game_numbers(void)
{
  static char numbers[256];
  snprintf(
      numbers, sizeof numbers,
      "{\"rules_latest\":%d,\"monsters\":%d,\"map_height\":%d,\"step_save\":%d,\"step_over\":%d,"
      "\"step_done\":%d,\"step_no_memory\":%d,\"mode_cut\":%d,\"mode_summary\":%d,"
      "\"mode_end\":%d,\"mode_finished\":%d}",
      RULES_LATEST, DEFAULT_MONSTERS, MAP_HEIGHT, PLAY_SAVE, PLAY_OVER, PLAY_DONE, PLAY_NO_MEMORY,
      PLAY_CUT, PLAY_SUMMARY, PLAY_END, PLAY_FINISHED);
  return numbers;
}
