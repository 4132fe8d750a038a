#ifndef HTML_EXPORT_H
#define HTML_EXPORT_H

/*
 * A recorded game as a web page: the recording played through the rules as
 * a replay plays it, every screen the terminal would have shown captured,
 * and the whole written as one page (see html_page) that plays them back.
 */

#include <cstddef>

#include "recording.h"

/* The colours of the page's screens: those of a terminal of 256, the
 * common emulator's. */
#define EXPORT_COLOURS 256

QOVARN_BEGIN_C

/* Plays r, read from recording_path, and writes its page to out_path: frame
 * 0 is the first screen, frame k the screen after the k-th key, and a game
 * won or lost ends on its end screen. The screens are the terminal's, in
 * colour: what the player saw, or the whole level when reveal is set. The
 * page is written beside out_path and takes its name only once complete.
 * False, with one line in error (no "Error: ", no newline) and out_path as
 * it was, when the keys do not fit their game (as a replay refuses them),
 * when out_path is the recording itself, or when the page cannot be
 * written there. */
bool export_html(const recording_t *r, const char *recording_path, const char *out_path,
                 bool reveal, char *error, size_t size);

/* Writes to out_path a page that plays a new game in any browser, offline,
 * the game inside it; written beside out_path and renamed over it once
 * whole. False, with one line in error (no "Error: ", no newline) and
 * out_path as it was, when this program carries no game for pages or the
 * page cannot be written there. */
bool export_game_page(const char *out_path, char *error, size_t size);

QOVARN_END_C

#endif /* HTML_EXPORT_H */
