#ifndef PAGE_FILES_H
#define PAGE_FILES_H

/*
 * The web page's own files, built into the program as they are: the page
 * with its controls (player.html), its styles (player.css) and its player
 * (player.js). A word $NAME$ in them stands for what the page writer puts
 * there (see html_page).
 */

extern const char PAGE_TEMPLATE[];
extern const char PAGE_STYLE_SHEET[];
extern const char PAGE_SCRIPT[];
/* The colours of a look, shared by the player and the game (looks.js). */
extern const char PAGE_LOOKS_SCRIPT[];
/* The game that plays in a page: its part of a page (game.html), its
 * styles (game.css) and script (game.js), the page that is nothing but
 * the game (web_page.html), and the game itself, the rules compiled to
 * WebAssembly in one script: empty when this program was built without
 * the WebAssembly toolchain. */
extern const char GAME_FRAGMENT[];
extern const char GAME_STYLE_SHEET[];
extern const char GAME_SCRIPT[];
extern const char GAME_PAGE[];
extern const char GAME_MODULE[];

#endif /* PAGE_FILES_H */
