/*
 * The Fibonacci heap. Nodes are the only memory the heap owns: one calloc
 * per insertion, one free per removal; the data stay the caller's unless a
 * release function is given.
 *
 * Between calls these hold:
 * - Shape: the roots form one circular, doubly linked list, and so do the
 *   children of each node, entered through its child field. A node's
 *   degree is the length of its child list, its parent is null exactly
 *   when it is a root, and size counts every node.
 * - Heap order: no child's datum comes before its parent's, so min, a root
 *   that no other root comes before, holds a least datum; min is null
 *   exactly when size is 0.
 * - Degree bound: a node below a parent has lost at most one child since
 *   it was linked there, so a node of degree k heads at least F(k + 2)
 *   nodes (F the Fibonacci numbers, F(1) = F(2) = 1). No 32-bit size gets
 *   past degree 45, which sizes the consolidation's table.
 * - Marks: a node below a parent is marked exactly when it has lost a child
 *   since it was linked there; losing a second moves it to the root list,
 *   unmarked. A root's mark means nothing: a cut never marks a root, and a
 *   child of a removed minimum keeps its mark until it is linked again.
 *
 * The shape of the forest after any sequence of operations is fully
 * determined (the walk order of the consolidation, the tie rules and the
 * rebuild of the root list are fixed), so two heaps fed the same calls
 * print the same. The node record and the hot steps (insertion,
 * consolidation, cuts) live in heap_inline.h as templates over the order,
 * so that C++ callers can compare inline; here they run with h->compare,
 * read once into a local and called with data, never with nodes.
 */
#include "heap.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "heap_inline.h"

using heap_detail::splice_heap_node_lists;

typedef int32_t (*heap_compare_t)(const void *key, const void *with);

namespace {

/* The order of the C functions: the heap's own compare, read once into the
 * caller's frame. */
struct compare_order {
  heap_compare_t compare;
  int32_t operator()(const void *key, const void *with) const { return compare(key, with); }
};

} // namespace

/* The node's allocation (in heap_insert_by) is a statement of its own, kept
 * out of any assert, which NDEBUG would remove along with the calloc; a
 * failure still reads as the standard assertion diagnostic of heap_insert,
 * whichever caller inlined the insertion. */
void heap_detail::heap_insert_failed()
{
  const char *prog = program_invocation_short_name;
  fprintf(stderr, "%s%s%s:%u: %s: Assertion `%s' failed.\n", prog, *prog ? ": " : "", __FILE__,
          __LINE__, "heap_insert", "(n = calloc(1, sizeof (*n)))");
  abort();
}

void heap_init(heap_t *h, int32_t (*compare)(const void *key, const void *with),
               void (*datum_delete)(void *))
{
  h->min = nullptr;
  h->size = 0;
  h->compare = compare;
  h->datum_delete = datum_delete;
}

heap_node_t *heap_insert(heap_t *h, void *v)
{
  return heap_insert_by(h, v, compare_order{h->compare});
}

void *heap_peek_min(heap_t *h)
{
  return h->min ? h->min->datum : nullptr;
}

void *heap_remove_min(heap_t *h)
{
  return heap_remove_min_by(h, compare_order{h->compare});
}

int heap_decrease_key_no_replace(heap_t *h, heap_node_t *n)
{
  return heap_decrease_key_no_replace_by(h, n, compare_order{h->compare});
}

int heap_decrease_key(heap_t *h, heap_node_t *n, void *v)
{
  if (h->compare(n->datum, v) <= 0) {
    return 1;
  }
  if (h->datum_delete) {
    h->datum_delete(n->datum);
  }
  n->datum = v;
  return heap_decrease_key_no_replace(h, n);
}

int heap_combine(heap_t *h, heap_t *h1, heap_t *h2)
{
  if (h1->compare != h2->compare || h1->datum_delete != h2->datum_delete) {
    return 1;
  }
  h->compare = h1->compare;
  h->datum_delete = h1->datum_delete;
  if (!h1->min) {
    h->min = h2->min;
    h->size = h2->size;
  } else if (!h2->min) {
    h->min = h1->min;
    h->size = h1->size;
  } else {
    h->min = h1->compare(h1->min->datum, h2->min->datum) < 0 ? h1->min : h2->min;
    splice_heap_node_lists(h1->min, h2->min);
    h->size = h1->size + h2->size;
  }
  heap_init(h1, nullptr, nullptr);
  heap_init(h2, nullptr, nullptr);
  return 0;
}

/*
 * Frees the list of hn and everything below it, each node after all of its
 * descendants, the lists in their order from their entry. Written as a loop
 * that climbs back through the parent links, so a tall tree needs no deep
 * stack; the order is that of the plain recursion.
 */
void heap_node_delete(heap_t *h, heap_node_t *hn)
{
  void (*const datum_delete)(void *) = h->datum_delete;
  heap_node_t *const top = hn->parent; /* owner of the list being freed */

  hn->prev->next = nullptr;
  heap_node_t *x = hn;
  for (;;) {
    while (x->child) { /* down to the first node without children */
      heap_node_t *c = x->child;
      c->prev->next = nullptr;
      x = c;
    }
    /* x has no children left: free it, then go on along its list or climb */
    heap_node_t *next = x->next;
    heap_node_t *parent = x->parent;
    if (datum_delete) {
      datum_delete(x->datum);
    }
    free(x);
    if (next) {
      x = next;
      continue;
    }
    if (parent == top) {
      return;
    }
    parent->child = nullptr; /* its children are all gone: free it next */
    x = parent;
  }
}

void heap_delete(heap_t *h)
{
  if (h->min) {
    heap_node_delete(h, h->min);
  }
  heap_init(h, nullptr, nullptr);
}

void print_heap_node(heap_node_t *n, unsigned int indent, char *(*print)(const void *v))
{
  printf("%*s%s\n", static_cast<int>(indent), "", print(n->datum));
  heap_node_t *first = n->child;
  if (!first) {
    return;
  }
  heap_node_t *c = first;
  do {
    print_heap_node(c, indent + 2, print);
    c = c->next;
  } while (c != first);
}

void print_heap(heap_t *h, char *(*print)(const void *v))
{
  heap_node_t *min = h->min;
  if (!min) {
    printf("(null)\n");
    return;
  }
  printf("size = %u\n", h->size);
  printf("min = ");
  heap_node_t *r = min;
  do {
    print_heap_node(r, 0, print);
    r = r->next;
  } while (r != min);
}

void print_heap_node_list(heap_node_t *n)
{
  if (!n) {
    return;
  }
  heap_node_t *x = n;
  do {
    printf("%p ", x->datum);
    x = x->next;
  } while (x != n);
  putchar('\n');
}
