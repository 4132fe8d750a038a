#ifndef KEY_CODES_H
#define KEY_CODES_H

/*
 * The codes of the keys the play layer reads beyond the printable ones:
 * the numbers curses gives them, which recordings hold, fixed here so that
 * no front end needs curses to hand in a key. The terminal checks them
 * against curses.
 */

#define KEY_CODE_DOWN 0402
#define KEY_CODE_UP 0403
#define KEY_CODE_RIGHT 0405
#define KEY_CODE_NPAGE 0522
#define KEY_CODE_PPAGE 0523
#define KEY_CODE_RESIZE 0632

#endif /* KEY_CODES_H */
