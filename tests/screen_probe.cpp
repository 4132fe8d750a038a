/*
 * screen_probe STEP [REPORT]: brings the game screen up in the terminal it
 * runs in, does one step on the hand-made level, and waits for keys, so
 * that a test driving the terminal can read the screen back at each stage.
 * Each stage ends in a wait for a key; the program exits 0 after the last.
 *
 *   map      row 0, 22 and 23 hold text; the whole level is drawn
 *   cells    two cells with characters on them are drawn, and cells off the
 *            map; after a key the characters are gone and the two cells
 *            drawn again
 *   message  a long message, then a short one
 *   keys     three keys are read one by one, each named on row 0 while the
 *            cursor waits at row 12, column 40
 *   win      every row holds text, then the win screen; REPORT receives
 *   lose     the name of the next key read after the end screen returns,
 *            so a screen that does not wait, or takes two keys, shows
 */

#include <cstdio>
#include <cstring>
#include <string>

#include "display_result.h"
#include "draw_dungeon.h"
#include "screen_level.h"

#include <curses.h> /* last: its function-like macros break headers after it */

namespace {

void wait_key()
{
  wgetch(stdscr);
}

void say(const std::string &text)
{
  display_message(const_cast<char *>(text.c_str()));
}

void map_step(ScreenLevel &level)
{
  mvwaddstr(stdscr, 22, 0, "row 22 stays");
  mvwaddstr(stdscr, 23, 0, "row 23 stays");
  say("row 0 stays");
  draw_dungeon(level.d);
  refresh_screen();
  wait_key();
}

void cells_step(ScreenLevel &level)
{
  draw_position(level.d, 5, 3);
  draw_position(level.d, 7, 4);
  /* Off the map: above it, on the two rows below it, past its right side. */
  draw_position(level.d, 5, -1);
  draw_position(level.d, 5, MAP_HEIGHT);
  draw_position(level.d, 5, MAP_HEIGHT + 1);
  draw_position(level.d, MAP_WIDTH, 3);
  refresh_screen();
  wait_key();
  level.d->characters[3][5] = nullptr;
  level.d->characters[4][7] = nullptr;
  draw_position(level.d, 5, 3);
  draw_position(level.d, 7, 4);
  refresh_screen();
  wait_key();
}

void message_step()
{
  say("A long message that reaches far across the message line, to column 70");
  say("Short one");
  refresh_screen();
  wait_key();
}

void keys_step()
{
  say("waiting for keys");
  for (int i = 0; i < 3; i++) {
    wmove(stdscr, 12, 40); /* where an echoed key would land */
    refresh_screen();
    int key = wgetch(stdscr);
    say(std::string("key ") + keyname(key));
  }
  refresh_screen();
  wait_key();
}

/* Every cell of every row holds text, so what an end screen leaves shows. */
void fill_screen()
{
  for (int r = 0; r < SCREEN_HEIGHT; r++) {
    char row[SCREEN_WIDTH + 1];
    for (int c = 0; c < SCREEN_WIDTH; c++) {
      row[c] = static_cast<char>('a' + (r + c) % 26);
    }
    row[SCREEN_WIDTH] = '\0';
    mvwaddnstr(stdscr, r, 0, row, SCREEN_WIDTH);
  }
  refresh_screen();
}

int end_screen_step(void (*end_screen)(void), const char *report_path)
{
  fill_screen();
  end_screen();
  int key = wgetch(stdscr);
  FILE *report = fopen(report_path, "w");
  if (!report) {
    return 1;
  }
  fprintf(report, "next key %s\n", keyname(key));
  return fclose(report) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
  if (argc < 2) {
    fprintf(stderr, "Error: usage: screen_probe STEP [REPORT]\n");
    return 2;
  }
  std::string step = argv[1];
  bool end_screen = step == "win" || step == "lose";
  if (end_screen && argc < 3) {
    fprintf(stderr, "Error: the %s step needs a report file\n", argv[1]);
    return 2;
  }

  ScreenLevel level;
  init_screen();
  int status = 0;
  if (step == "map") {
    map_step(level);
  } else if (step == "cells") {
    cells_step(level);
  } else if (step == "message") {
    message_step();
  } else if (step == "keys") {
    keys_step();
  } else if (end_screen) {
    status = end_screen_step(step == "win" ? display_win : display_lose, argv[2]);
  } else {
    status = 2;
  }
  destroy_screen();
  if (status == 2) {
    fprintf(stderr, "Error: unknown step: %s\n", argv[1]);
  }
  return status;
}
