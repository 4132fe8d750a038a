#ifndef HTML_PAGE_H
#define HTML_PAGE_H

/*
 * A web page that plays frames back: one file with everything it needs
 * (the screens, the styles and the player), which opens from disk and asks
 * the network for nothing. The frames are written as they come, each as
 * the cells that changed since the one before, so a long game stays small
 * and the writer holds one frame, not the game.
 *
 * The page shows the screen as text in a <pre>, one line per row, so a
 * frame can be selected and pasted. Frame k is shown by the address's
 * fragment "#k" and named there as the page steps.
 */

#include <cstdio>

#include "play_screen.h"

/* Distinct looks (attributes and colours) a page can hold: two digits of
 * its 64-symbol numbers. */
#define PAGE_STYLE_MAX 4096

typedef struct html_page html_page_t; /* fields live in html_page.cpp */

QOVARN_BEGIN_C

/* Starts a page titled title (plain text) that will be written to out,
 * which stays the caller's. Null when memory runs out. */
html_page_t *html_page_begin(FILE *out, const char *title);

/* Whether this program carries the game that plays in a page: it was
 * built with the WebAssembly toolchain. */
bool html_page_can_play(void);

/* Gives the page, begun and without a frame yet, the game that plays on
 * from its screens: recording is its recording as text, which stays the
 * caller's until the page is finished. Without the game it changes
 * nothing. */
void html_page_offer_play(html_page_t *p, const char *recording);

/* Writes to out a page that plays a new game, offline: the game, its
 * styles and its script in the one file. False when a write failed. Needs
 * html_page_can_play. */
bool html_page_write_game(FILE *out);

/* Adds f as the page's next frame. False when f needs a look past
 * PAGE_STYLE_MAX; the page is then spoilt and finishes false. */
bool html_page_add_frame(html_page_t *p, const play_screen_t *f);

/* Writes the rest of the page, with caption (plain text) under the screen,
 * and frees p. False when a frame was refused or a write to out failed
 * (out is not flushed or closed here). */
bool html_page_finish(html_page_t *p, const char *caption);

/* Frees p without finishing the page; what was written stays in out. */
void html_page_abandon(html_page_t *p);

QOVARN_END_C

#endif /* HTML_PAGE_H */
