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

void heap_init(heap_t *h, int32_t (*compare)(const void *key, const void *with),
               void (*datum_delete)(void *));
heap_node_t *heap_insert(heap_t *h, void *v);
void *heap_peek_min(heap_t *h);
void *heap_remove_min(heap_t *h);
int heap_combine(heap_t *h, heap_t *h1, heap_t *h2);
int heap_decrease_key(heap_t *h, heap_node_t *n, void *v);
int heap_decrease_key_no_replace(heap_t *h, heap_node_t *n);
void heap_delete(heap_t *h);
void heap_node_delete(heap_t *h, heap_node_t *hn);

void print_heap(heap_t *h, char *(*print)(const void *v));
void print_heap_node(heap_node_t *n, unsigned int indent, char *(*print)(const void *v));
void print_heap_node_list(heap_node_t *n);

QOVARN_END_C

#endif /* HEAP_H */
