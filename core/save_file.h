#ifndef SAVE_FILE_H
#define SAVE_FILE_H

/*
 * The save file $HOME/.qovarn/dungeon: one level in a big-endian binary
 * layout with a 20-byte header. The .qovarn directory is never created here.
 */

#include <cstdio>

#include "dungeon.h"

#define FILENAME "/.qovarn/dungeon"
#define FILETYPE_MARKER "QOVARN-S2019"
#define VERSION 0

QOVARN_BEGIN_C

/* HOME followed directly by FILENAME, in a malloc'd string the caller
 * frees; null when the allocation fails. home is used as it stands. */
char *save_path_from_home(const char *home);

/* Opens the save file with mode ("w" to save, "r" to load). On failure it
 * prints "Error: Cannot open file: <path>" on stderr and exits with -1. */
FILE *open_save_file(const char *mode);

/* Big-endian integers, one byte at a time. */
void write_short(FILE *f, uint16_t val);
void write_int(FILE *f, uint32_t val);
void read_short(FILE *f, uint16_t *val);
void read_int(FILE *f, uint32_t *val);

/* Writes d to the save file; d is unchanged. */
void save_dungeon(dungeon_t *d);

/* Fills d from the save file and allocates its three lists; d's lists must
 * not be allocated. */
void load_dungeon(dungeon_t *d);

QOVARN_END_C

#endif /* SAVE_FILE_H */
