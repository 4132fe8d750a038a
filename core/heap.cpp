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
 * print the same. The hot paths read h->compare once into a local and call
 * it with data, never with nodes.
 */
#include "heap.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

struct heap_node {
  heap_node_t *next; /* circular list that holds the node */
  heap_node_t *prev;
  heap_node_t *parent; /* null for a root */
  heap_node_t *child;  /* entry of the child list; null when degree is 0 */
  void *datum;
  uint32_t degree; /* length of the child list */
  uint32_t mark;   /* 1 once it lost a child since it was last linked */
};

/* Degrees 0 to 63, one bit each in a 64-bit mask. A tree of degree k holds
 * at least the (k+2)-th Fibonacci number of nodes, so no 32-bit size gets
 * past degree 45. */
static constexpr uint32_t DEGREE_SLOTS = 64;
static_assert(DEGREE_SLOTS == 64, "one bit of a uint64_t per slot");

typedef int32_t (*heap_compare_t)(const void *key, const void *with);

/* n enters the list of member just before member. */
static inline void insert_heap_node_in_list(heap_node_t *n, heap_node_t *member)
{
  n->next = member;
  n->prev = member->prev;
  member->prev->next = n;
  member->prev = n;
}

/* Joins n's neighbours to each other; n keeps its own links. */
static inline void remove_heap_node_from_list(heap_node_t *n)
{
  n->next->prev = n->prev;
  n->prev->next = n->next;
}

/* The whole list of n2 goes in right after n1; nothing when either is null. */
static inline void splice_heap_node_lists(heap_node_t *n1, heap_node_t *n2)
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

/* The allocation is a statement of its own, kept out of any assert, which
 * NDEBUG would remove along with the calloc; a failure still reads as the
 * standard assertion diagnostic. */
[[noreturn]] static void heap_allocation_failed(const char *file, unsigned int line,
                                                const char *func)
{
  const char *prog = program_invocation_short_name;
  fprintf(stderr, "%s%s%s:%u: %s: Assertion `%s' failed.\n", prog, *prog ? ": " : "", file, line,
          func, "(n = calloc(1, sizeof (*n)))");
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
  heap_node_t *n = static_cast<heap_node_t *>(calloc(1, sizeof(*n)));
  if (!n) {
    heap_allocation_failed(__FILE__, __LINE__, __func__);
  }
  n->datum = v;
  heap_node_t *min = h->min;
  if (!min) {
    n->next = n;
    n->prev = n;
    h->min = n;
  } else {
    insert_heap_node_in_list(n, min);
    if (h->compare(v, min->datum) < 0) {
      h->min = n;
    }
  }
  h->size++;
  return n;
}

void *heap_peek_min(heap_t *h)
{
  return h->min ? h->min->datum : nullptr;
}

/* node goes under root; its root-list links are left for the rebuild. */
static inline void heap_link(heap_node_t *node, heap_node_t *root)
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
 * removed minimum's children come first), then rebuilds the root list from the table in
 * slot order. A bit per slot says which slots hold a root, so nothing is
 * cleared beforehand and the rebuild visits only the occupied slots; the
 * exchange and the choice of min compile to conditional moves, since their
 * outcomes follow the data and defeat branch prediction.
 */
static void heap_consolidate(heap_t *h)
{
  const heap_compare_t compare = h->compare;
  heap_node_t *table[DEGREE_SLOTS]; /* slot d is set only when bit d of held is */
  uint64_t held = 0;

  h->min->prev->next = nullptr;
  heap_node_t *next;
  for (heap_node_t *x = h->min; x; x = next) {
    next = x->next;
    __builtin_prefetch(next); /* the walk is a chain of cache misses */
    x->parent = nullptr;
    uint32_t degree = x->degree;
    while (held & (uint64_t{1} << degree)) {
      heap_node_t *y = table[degree];
      /* On a tie the walker stays on top. */
      const bool exchange = compare(x->datum, y->datum) > 0;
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
    min = compare(r->datum, min->datum) < 0 ? r : min;
  }
  h->min = min;
}

void *heap_remove_min(heap_t *h)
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
    splice_heap_node_lists(min, min->child);
    remove_heap_node_from_list(min);
    h->min = min->next;
    free(min);
    heap_consolidate(h);
  }
  h->size--;
  return v;
}

/* Moves n from the child list of p to the root list, unmarked. The child
 * entry passes to n's successor when it was n, and is cleared with the last
 * child. */
static inline void heap_cut(heap_t *h, heap_node_t *n, heap_node_t *p)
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
static inline void heap_cascading_cut(heap_t *h, heap_node_t *n)
{
  for (heap_node_t *p = n->parent; p; n = p, p = n->parent) {
    if (!n->mark) {
      n->mark = 1;
      return;
    }
    heap_cut(h, n, p);
  }
}

/* A node that stays under its parent comes no earlier than that parent,
 * hence no earlier than min: only a root can take min's place, so only a
 * root, or a node just cut to the root list, is compared with it. */
int heap_decrease_key_no_replace(heap_t *h, heap_node_t *n)
{
  const heap_compare_t compare = h->compare;
  heap_node_t *p = n->parent;
  if (p) {
    if (compare(n->datum, p->datum) >= 0) {
      return 0;
    }
    heap_cut(h, n, p);
    heap_cascading_cut(h, p);
  }
  heap_node_t *min = h->min;
  if (n != min && compare(n->datum, min->datum) < 0) {
    h->min = n;
  }
  return 0;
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
