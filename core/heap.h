#ifndef HEAP_H
#define HEAP_H

/*
 * A Fibonacci heap over data the caller owns, ordered by the caller's
 * comparison. Each insertion returns the element's node, the handle for
 * lowering its key later.
 */

#include <cstdint>

#include "util.h"

typedef struct heap_node heap_node_t; /* fields live in heap.cpp */

/* The caller's storage; initialise with heap_init. */
typedef struct heap {
  heap_node_t *min; /* a least root; null exactly when size is 0 */
  uint32_t size;
  int32_t (*compare)(const void *key, const void *with);
  void (*datum_delete)(void *); /* may be null: the heap then releases nothing */
} heap_t;

QOVARN_BEGIN_C

/* Makes *h an empty heap ordered by compare (negative when key comes first;
 * called with data only). datum_delete, when set, releases the data the
 * heap gives up: those replaced by heap_decrease_key and those still held
 * by heap_delete. Needed again after heap_delete or a successful merge. */
void heap_init(heap_t *h, int32_t (*compare)(const void *key, const void *with),
               void (*datum_delete)(void *));

/* Queues v and returns its node, valid until v is handed back by
 * heap_remove_min or the heap is deleted. An equal datum does not displace
 * the current minimum. A failed allocation is an assertion failure in
 * every build: the standard diagnostic on stderr, then abort. */
heap_node_t *heap_insert(heap_t *h, void *v);

/* The least datum, or null when empty; nothing changes. */
void *heap_peek_min(heap_t *h);

/* Takes out and returns the least datum (never released by the heap), or
 * null when empty. Frees its node. */
void *heap_remove_min(heap_t *h);

/* Merges h1 and h2 into h, a third record whose contents are overwritten
 * unreleased, and clears h1 and h2 (callbacks included). Returns 1 and
 * changes nothing when their compare or datum_delete functions differ;
 * else 0. On equal minima, h2's becomes h's. Allocates nothing. */
int heap_combine(heap_t *h, heap_t *h1, heap_t *h2);

/* Replaces n's datum by v, which must come strictly before it: otherwise
 * returns 1 and changes nothing (v is not released). On success releases
 * the old datum through datum_delete, when set, and returns 0. */
int heap_decrease_key(heap_t *h, heap_node_t *n, void *v);

/* Restores the order after the caller lowered n's datum in place (never
 * raised it). n must still be queued. Returns 0. */
int heap_decrease_key_no_replace(heap_t *h, heap_node_t *n);

/* Frees every node, releasing each datum still held when datum_delete is
 * set, and clears h (callbacks included). */
void heap_delete(heap_t *h);

/* Frees the list that holds hn and everything below it, each node after
 * its descendants, releasing their data when datum_delete is set; the
 * fields of h are left as they are. */
void heap_node_delete(heap_t *h, heap_node_t *hn);

/* Debugging printouts on stdout. print_heap writes "(null)" for an empty
 * heap, else "size = N", then "min = " followed on the same line by the
 * forest from min: each node's text from print, indented two spaces per
 * level below the roots. The strings from print stay the caller's. */
void print_heap(heap_t *h, char *(*print)(const void *v));
void print_heap_node(heap_node_t *n, unsigned int indent, char *(*print)(const void *v));

/* The datum addresses ("%p ") of the list that holds n, then a newline;
 * nothing at all for null. */
void print_heap_node_list(heap_node_t *n);

QOVARN_END_C

#endif /* HEAP_H */
