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

#endif /* PAGE_FILES_H */
