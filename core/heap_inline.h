#ifndef HEAP_INLINE_H
#define HEAP_INLINE_H

/*
 * The heap's hot steps (insertion, removal of the minimum, a key lowered in
 * place) as inline templates over an order known at compile time. The
 * functions of heap.h are these same templates run with the heap's own
 * compare, so a caller that passes an order agreeing with that compare
 * builds exactly the forest the C functions would, and only saves the
 * indirect call at every comparison. Everything else goes through heap.h.
 *
 * An order is a callable taking (key, with), two data, and returning a
 * signed 32-bit integer whose sign is that of h->compare on the same pair;
 * only the sign counts. Included by the heap itself and by C++ code of this
 * system that queues data often enough for the call to show; outside the
 * heap, nodes are still only handles and their fields are not read.
 */

#include <bit>
#include <cstdint>
#include <cstdlib>

#include "heap.h"

struct heap_node {
  heap_node_t *next; /* circular list that holds the node */
  heap_node_t *prev;
  heap_node_t *parent; /* null for a root */
  heap_node_t *child;  /* entry of the child list; null when degree is 0 */
  void *datum;
  uint32_t degree; /* length of the child list */
  uint32_t mark;   /* 1 once it lost a child since it was last linked */
};

namespace heap_detail {

/* Writes the standard assertion diagnostic of heap_insert for a failed node
 * allocation, then aborts. */
[[noreturn]] void heap_insert_failed();

/* Degrees 0 to 63, one bit each in a 64-bit mask. A tree of degree k holds
 * at least the (k+2)-th Fibonacci number of nodes, so no 32-bit size gets
 * past degree 45. */
inline constexpr uint32_t DEGREE_SLOTS = 64;
static_assert(DEGREE_SLOTS == 64, "one bit of a uint64_t per slot");

/* Up to this many nodes (256 KiB of them) a heap is taken to sit in the
 * nearer caches, where fetching two steps ahead of the consolidation's walk
 * costs more than it saves; in a larger one most steps miss. */
inline constexpr uint32_t NEAR_NODES = 4096;

/* n enters the list of member just before member. */
inline void insert_heap_node_in_list(heap_node_t *n, heap_node_t *member)
{
  n->next = member;
  n->prev = member->prev;
  member->prev->next = n;
  member->prev = n;
}

/* Joins n's neighbours to each other; n keeps its own links. */
inline void remove_heap_node_from_list(heap_node_t *n)
{
  n->next->prev = n->prev;
  n->prev->next = n->next;
}

/* The whole list of n2 goes in right after n1; nothing when either is null. */
inline void splice_heap_node_lists(heap_node_t *n1, heap_node_t *n2)
{
  if (!n1 || !n2) {
    return;
  }
  heap_node_t *n1_next = n1->next;
  heap_node_t *n2_prev = n2->prev;
  n1->next = n2;
  n2->prev = n1;
  n2_prev->next = n1_next;
  n1_next->prev = n2_prev;
}

/* node goes under root; its root-list links are left for the rebuild. */
inline void heap_link(heap_node_t *node, heap_node_t *root)
{
  if (root->child) {
    insert_heap_node_in_list(node, root->child);
  } else {
    root->child = node;
    node->next = node;
    node->prev = node;
  }
  node->parent = root;
  root->degree++;
  node->mark = 0;
}

/*
 * Links roots of equal degree until all differ, walking from min to the end
 * of the opened root list and making each root it reaches parentless (the
 * removed minimum's children come first), then rebuilds the root list from
 * the table in slot order. A bit per slot says which slots hold a root, so
 * nothing is cleared beforehand and the rebuild visits only the occupied
 * slots.
 */
template <typename Order>
inline void heap_consolidate(heap_t *h, Order order)
{
  heap_node_t *table[DEGREE_SLOTS]; /* slot d is set only when bit d of held is */
  uint64_t held = 0;

  const bool far = h->size > NEAR_NODES;
  h->min->prev->next = nullptr;
  heap_node_t *next;
  for (heap_node_t *x = h->min; x; x = next) {
    next = x->next;
    /* The walk is a chain of cache misses, so the next root is fetched
     * ahead. Once the nodes outgrow the nearer caches, so is the rest of
     * what the coming steps read: the next root's second line (a node may
     * straddle two), the child entry a link under x reads, the next root's
     * datum and the root after it. */
    __builtin_prefetch(next);
    if (far && next) {
      __builtin_prefetch(&next->mark);
      __builtin_prefetch(x->child);
      __builtin_prefetch(next->datum);
      __builtin_prefetch(next->next);
    }
    x->parent = nullptr;
    uint32_t degree = x->degree;
    while (held & (uint64_t{1} << degree)) {
      heap_node_t *y = table[degree];
      /* On a tie the walker stays on top. */
      const bool exchange = order(x->datum, y->datum) > 0;
      heap_node_t *top = exchange ? y : x;
      heap_node_t *under = exchange ? x : y;
      held &= ~(uint64_t{1} << degree);
      heap_link(under, top);
      x = top;
      degree++;
    }
    held |= uint64_t{1} << degree;
    table[degree] = x;
  }

  /* At least one root is left: the caller removed a node from a heap of two
   * or more. Of equal least roots, the lowest slot's stays min. */
  heap_node_t *min = table[std::countr_zero(held)];
  held &= held - 1;
  min->next = min;
  min->prev = min;
  while (held) {
    heap_node_t *r = table[std::countr_zero(held)];
    held &= held - 1;
    insert_heap_node_in_list(r, min);
    min = order(r->datum, min->datum) < 0 ? r : min;
  }
  h->min = min;
}

/* Moves n from the child list of p to the root list, unmarked. The child
 * entry passes to n's successor when it was n, and is cleared with the last
 * child. */
inline void heap_cut(heap_t *h, heap_node_t *n, heap_node_t *p)
{
  heap_node_t *entry = p->child == n ? n->next : p->child;
  p->child = --p->degree ? entry : nullptr;
  remove_heap_node_from_list(n);
  n->parent = nullptr;
  n->mark = 0;
  insert_heap_node_in_list(n, h->min);
}

/* Climbs from n, which just lost a child: marked nodes go to the root list,
 * the first unmarked non-root is marked, a root is left as it is. */
inline void heap_cascading_cut(heap_t *h, heap_node_t *n)
{
  for (heap_node_t *p = n->parent; p; n = p, p = n->parent) {
    if (!n->mark) {
      n->mark = 1;
      return;
    }
    heap_cut(h, n, p);
  }
}

} // namespace heap_detail

/* heap_insert of heap.h, comparing through order. */
template <typename Order>
inline heap_node_t *heap_insert_by(heap_t *h, void *v, Order order)
{
  heap_node_t *n = static_cast<heap_node_t *>(calloc(1, sizeof(*n)));
  if (!n) {
    heap_detail::heap_insert_failed();
  }
  n->datum = v;
  heap_node_t *min = h->min;
  if (!min) {
    n->next = n;
    n->prev = n;
    h->min = n;
  } else {
    heap_detail::insert_heap_node_in_list(n, min);
    if (order(v, min->datum) < 0) {
      h->min = n;
    }
  }
  h->size++;
  return n;
}

/* heap_remove_min of heap.h, comparing through order. */
template <typename Order>
inline void *heap_remove_min_by(heap_t *h, Order order)
{
  heap_node_t *min = h->min;
  if (!min) {
    return nullptr;
  }
  void *v = min->datum;
  if (h->size == 1) {
    free(min);
    h->min = nullptr;
  } else {
    /* The children join the root list still pointing at min as their
     * parent; the consolidation clears that as its walk reaches each of
     * them, which spares a pass of its own over nodes not yet in cache. */
    heap_detail::splice_heap_node_lists(min, min->child);
    heap_detail::remove_heap_node_from_list(min);
    h->min = min->next;
    free(min);
    heap_detail::heap_consolidate(h, order);
  }
  h->size--;
  return v;
}

/* heap_decrease_key_no_replace of heap.h, comparing through order. A node
 * that stays under its parent comes no earlier than that parent, hence no
 * earlier than min: only a root, or a node just cut to the root list, is
 * compared with min. */
template <typename Order>
inline int heap_decrease_key_no_replace_by(heap_t *h, heap_node_t *n, Order order)
{
  heap_node_t *p = n->parent;
  if (p) {
    /* A cut reads both neighbours; fetch them while the order is decided. */
    __builtin_prefetch(n->next);
    __builtin_prefetch(n->prev);
    if (order(n->datum, p->datum) >= 0) {
      return 0;
    }
    heap_detail::heap_cut(h, n, p);
    heap_detail::heap_cascading_cut(h, p);
  }
  heap_node_t *min = h->min;
  if (n != min && order(n->datum, min->datum) < 0) {
    h->min = n;
  }
  return 0;
}

#endif /* HEAP_INLINE_H */
