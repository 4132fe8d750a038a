/*
 * The Fibonacci heap: a long random run of every operation checked against
 * a plain sorted reference, the exact shapes of the forest through
 * print_heap, and the allocation failure.
 */

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "calloc_hook.h"
#include "heap.h"

namespace {

// The order looks at key alone. The id is the item's place in its Items store and tells equal keys
// apart in the reference; the name is what print_heap shows.
struct Item {
  int32_t key;
  int id;
  std::string name;
};

int32_t item_cmp(const void *a, const void *b)
{
  const int32_t ka = static_cast<const Item *>(a)->key;
  const int32_t kb = static_cast<const Item *>(b)->key;
  // Subtracting the keys could overflow int32_t; comparing twice cannot. For keys 3 and 5 this is
  // 0 - 1 = -1, and for equal keys 0 - 0 = 0.
  return (ka > kb) - (ka < kb);
}

/* Same order, another function: heaps built on it must refuse to merge
 * with heaps built on item_cmp. */
int32_t item_cmp_twin(const void *a, const void *b)
{
  // Swapping the arguments and negating cancel out: for keys 3 and 5, item_cmp(b, a) is 1, so the
  // result is -1, as item_cmp gives. Only the function's address differs.
  return -item_cmp(b, a);
}

/* Every release through the heap, in order, by item id. */
std::vector<int> released;

void count_release(void *v)
{
  // The item is logged, not freed. It still belongs to its Items, so a test can look up the id
  // after the heap has let go of it.
  released.push_back(static_cast<Item *>(v)->id);
}

// What counts is the address, which differs from count_release: refused_combine uses it to give a
// heap a mismatched release function.
void other_release(void *)
{
}

char *item_name(const void *v)
{
  // The cast matches the callback type print_heap takes. The pointer goes into the item's own
  // string, so it holds as long as the item lives and its name is unchanged.
  return const_cast<char *>(static_cast<const Item *>(v)->name.c_str());
}

/* A broken forest can print without end into the captured stream; capping
 * the size of any file the process writes makes that fail fast instead of
 * filling the disk. */
void cap_output_files()
{
  static bool done = false;
  rlimit limit;
  // When getrlimit fails, done stays false and the next call tries again.
  if (done || getrlimit(RLIMIT_FSIZE, &limit) != 0)
    return;
  constexpr rlim_t CAP = rlim_t{256} << 20;
  // Just the soft limit is lowered, to 256 * 2^20 = 268435456 bytes, and a limit that is already
  // smaller is kept. It then holds for the rest of the process.
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > CAP) {
    limit.rlim_cur = CAP;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  done = true;
}

std::string printed(heap_t *h)
{
  // The cap has to be in place before the print, since the captured stdout goes to a file.
  cap_output_files();
  testing::internal::CaptureStdout();
  print_heap(h, item_name);
  return testing::internal::GetCapturedStdout();
}

bool same_record(const heap_t &a, const heap_t &b)
{
  // Compared field by field, because padding bytes in the struct could differ between equal
  // records.
  return a.min == b.min && a.size == b.size && a.compare == b.compare &&
         a.datum_delete == b.datum_delete;
}

/* One node of the forest as print_heap shows it. */
struct Shown {
  std::string name;
  // A vector of the struct's own type, still incomplete here, is allowed since C++17.
  std::vector<Shown> children;
};

/* Reads print_heap's text back into its forest: "size = N", then the roots
 * from min, each node's children indented two more than the node. */
bool parse_forest(const std::string &text, uint32_t &size, std::vector<Shown> &roots)
{
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || sscanf(line.c_str(), "size = %u", &size) != 1)
    return false;
  // levels[d] is the list that a node at depth d joins, so levels[0] is the roots. After a node is
  // added, its own child list becomes the last level.
  std::vector<std::vector<Shown> *> levels = {&roots};
  bool first = true;
  while (std::getline(in, line)) {
    if (first) {
      if (line.rfind("min = ", 0) != 0)
        return false;
      // With the six characters of "min = " gone, the first root has no indent and reads like any
      // other root.
      line.erase(0, 6);
      first = false;
    }
    const size_t spaces = line.find_first_not_of(' ');
    // Depth is spaces / 2, and a node may be at most one deeper than the line before it. After a
    // root, levels holds two lists, so an indent of 4 gives 2 >= 2 and is refused.
    if (spaces == std::string::npos || spaces % 2 != 0 || spaces / 2 >= levels.size())
      return false;
    // Dropping the deeper levels before the push matters: the push may move earlier siblings in
    // memory, and pointers to their child lists would then dangle. For d, e, c, b at depths 0, 1,
    // 1, 2, reading c drops e's list, and b then lands under c.
    levels.resize(spaces / 2 + 1);
    levels.back()->push_back({line.substr(spaces), {}});
    levels.push_back(&levels.back()->back().children);
  }
  // A size line with no root after it is not a forest.
  return !first;
}

/* Owns every item a test makes; the heaps only ever point at them. */
class Items {
public:
  Item *make(int32_t key, std::string name = "")
  {
    // The id is the index the item is about to take, which is what lets at() find it again.
    const int id = static_cast<int>(all_.size());
    if (name.empty())
      name = "i" + std::to_string(id);
    // Each item has its own allocation, so its address stays put when the vector grows. The heaps
    // and the test's maps keep raw pointers and depend on that.
    all_.push_back(std::make_unique<Item>(Item{key, id, name}));
    return all_.back().get();
  }
  Item *at(int id) { return all_[static_cast<size_t>(id)].get(); }
  size_t made() const { return all_.size(); }

private:
  std::vector<std::unique_ptr<Item>> all_;
};

/* A heap and its reference: the items it holds, sorted by key, and the node
 * of each. */
struct Tracked {
  heap_t h;
  // Pairs of key and id, so equal keys can be held side by side and begin() has the least key.
  // Which of several equal items the heap picks is left open.
  std::set<std::pair<int32_t, int>> ref;
  std::vector<heap_node_t *> node; /* by item id; null when not held */
};

// Plays random operations on two real heaps and on their sorted references, and checks both heaps
// after each step. A failed ASSERT in a helper leaves just that helper, so the caller has to look
// for a fatal failure between steps. After the last step, finish() releases what is left.
class HeapModel {
public:
  explicit HeapModel(uint32_t seed) : rng_(seed)
  {
    for (Tracked &t : heaps_)
      heap_init(&t.h, item_cmp, count_release);
    // The list is global and outlives a model, while expected_releases_ starts empty, so each seed
    // has to clear it.
    released.clear();
  }

  void step()
  {
    const int op = pick(0, 99);
    // One step in four goes to the side heap.
    Tracked &t = heaps_[pick(0, 3) == 0 ? 1 : 0];
    // Below 40 items, 45 of 100 draws insert and 10 remove; from 40 on it is 25 and 30. The heap
    // thus grows to a useful size and then tends to shrink again.
    const bool small = t.ref.size() < 40;
    if (op < (small ? 45 : 25))
      insert(t);
    else if (op < 55)
      remove_min(t);
    else if (op < 62)
      peek(t);
    else if (op < 75)
      decrease_replace(t);
    else if (op < 92)
      decrease_in_place(t);
    else if (op < 96)
      combine();
    else if (op < 98)
      refused_combine();
    else if (op < 99 || t.ref.size() > 150)
      delete_all(t);
    else
      empty_heap(t);
    // Both heaps are checked, since a merge changes both and a release by either shows up in the
    // shared list.
    for (const Tracked &each : heaps_)
      check(each);
    // Cleared after the checks, because the rule about root degrees is tested just for the step
    // that removed.
    removed_from_ = nullptr;
  }

  void finish()
  {
    for (Tracked &t : heaps_)
      delete_all(t);
    EXPECT_EQ(expected_releases_, released);
  }

private:
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  int any_held(const Tracked &t)
  {
    auto it = t.ref.begin();
    // The reference must not be empty, or the range would be 0 to -1; both callers return early in
    // that case. Set iterators move one at a time, so this is a linear walk.
    std::advance(it, pick(0, static_cast<int>(t.ref.size()) - 1));
    return it->second;
  }

  void hold(Tracked &t, Item *item, heap_node_t *n)
  {
    // Ids are shared by both heaps, so the table grows to cover every item made so far, with null
    // in the new slots.
    if (t.node.size() < items_.made())
      t.node.resize(items_.made());
    t.node[static_cast<size_t>(item->id)] = n;
    t.ref.insert({item->key, item->id});
  }

  void insert(Tracked &t)
  {
    // There are just 61 possible keys, so ties are frequent.
    Item *item = items_.make(pick(0, 60));
    hold(t, item, heap_insert(&t.h, item));
  }

  void remove_min(Tracked &t)
  {
    Item *got = static_cast<Item *>(heap_remove_min(&t.h));
    if (t.ref.empty()) {
      ASSERT_EQ(nullptr, got);
      return;
    }
    ASSERT_NE(nullptr, got);
    // Keys are compared first, since any of several equal items may come out; the erase by key and
    // id then proves that this very item was held. A removed datum is handed back, not released,
    // so nothing is added to expected_releases_.
    ASSERT_EQ(t.ref.begin()->first, got->key) << "removal out of order";
    ASSERT_EQ(1u, t.ref.erase({got->key, got->id})) << "handed back an item it did not hold";
    t.node[static_cast<size_t>(got->id)] = nullptr;
    removed_from_ = t.ref.empty() ? nullptr : &t;
  }

  void peek(Tracked &t)
  {
    const Item *got = static_cast<const Item *>(heap_peek_min(&t.h));
    if (t.ref.empty()) {
      ASSERT_EQ(nullptr, got);
      return;
    }
    ASSERT_NE(nullptr, got);
    EXPECT_EQ(t.ref.begin()->first, got->key);
    EXPECT_EQ(1u, t.ref.count({got->key, got->id}));
  }

  /* Sometimes no lower than now, which must be refused untouched. */
  void decrease_replace(Tracked &t)
  {
    if (t.ref.empty())
      return;
    Item *old = items_.at(any_held(t));
    // The new key runs from 2 above the old one to 15 below. From 10, a pick of -2 gives 12 and 0
    // gives 10, both refused; 15 gives -5, which is accepted.
    Item *fresh = items_.make(old->key - pick(-2, 15));
    heap_node_t *n = t.node[static_cast<size_t>(old->id)];
    const int result = heap_decrease_key(&t.h, n, fresh);
    if (fresh->key >= old->key) {
      // A refused item stays in items_ without being held. The check after the step confirms that
      // no size changed and nothing was released.
      ASSERT_EQ(1, result) << "accepted a key that is not lower";
      return;
    }
    ASSERT_EQ(0, result);
    // On success the heap releases the old datum at once, and the same node goes on to carry the
    // new one.
    expected_releases_.push_back(old->id);
    t.ref.erase({old->key, old->id});
    t.node[static_cast<size_t>(old->id)] = nullptr;
    hold(t, fresh, n);
  }

  void decrease_in_place(Tracked &t)
  {
    if (t.ref.empty())
      return;
    Item *item = items_.at(any_held(t));
    // The entry has to be erased while the item still has its old key, or the lookup would miss
    // it.
    t.ref.erase({item->key, item->id});
    item->key -= pick(0, 15);
    t.ref.insert({item->key, item->id});
    // The heap reads the key through the item, so the key is lowered before the call. A drop of 0
    // is accepted here, unlike in heap_decrease_key.
    ASSERT_EQ(0, heap_decrease_key_no_replace(&t.h, t.node[static_cast<size_t>(item->id)]));
  }

  /* Main and side merge into a third record, which becomes main. */
  void combine()
  {
    Tracked &a = heaps_[0];
    Tracked &b = heaps_[1];
    heap_t merged;
    memset(&merged, 0xA5, sizeof merged); /* whatever it held is overwritten */
    ASSERT_EQ(0, heap_combine(&merged, &a.h, &b.h));
    for (const heap_t *input : {&a.h, &b.h}) {
      EXPECT_EQ(nullptr, input->min);
      EXPECT_EQ(0u, input->size);
      EXPECT_EQ(nullptr, input->compare);
      EXPECT_EQ(nullptr, input->datum_delete);
    }
    EXPECT_EQ(item_cmp, merged.compare);
    EXPECT_EQ(count_release, merged.datum_delete);
    // The record is copied by value while the nodes stay where they are, so the node pointers in
    // the tables remain good.
    a.h = merged;
    for (const auto &entry : b.ref) {
      // The side heap's pointer has to be read before the next line sets it to null.
      hold(a, items_.at(entry.second), b.node[static_cast<size_t>(entry.second)]);
      b.node[static_cast<size_t>(entry.second)] = nullptr;
    }
    b.ref.clear();
    // The merge cleared this record's compare, so it needs a new start before its next use.
    heap_init(&b.h, item_cmp, count_release);
  }

  void refused_combine()
  {
    heap_t other;
    heap_t result;
    // The other heap is empty and differs in one function, the release or the comparison. Either
    // one must be enough for a refusal, in both orders of the arguments.
    if (pick(0, 1) == 0)
      heap_init(&other, item_cmp, other_release);
    else
      heap_init(&other, item_cmp_twin, count_release);
    heap_init(&result, nullptr, nullptr);
    Tracked &a = heaps_[0];
    const heap_t before_a = a.h;
    const heap_t before_other = other;
    const heap_t before_result = result;
    const bool other_first = pick(0, 1) == 0;
    EXPECT_EQ(1, other_first ? heap_combine(&result, &other, &a.h)
                             : heap_combine(&result, &a.h, &other));
    EXPECT_TRUE(same_record(before_a, a.h));
    EXPECT_TRUE(same_record(before_other, other));
    EXPECT_TRUE(same_record(before_result, result));
  }

  /* Everything still held is released once; then the record starts over. */
  void delete_all(Tracked &t)
  {
    const std::vector<int> before = released;
    heap_delete(&t.h);
    EXPECT_EQ(nullptr, t.h.min);
    EXPECT_EQ(0u, t.h.size);
    EXPECT_EQ(nullptr, t.h.compare);
    // What this call released is the tail past the old length. Multisets ignore the order but
    // still show an item released twice.
    std::multiset<int> now(released.begin() + static_cast<long>(before.size()), released.end());
    std::multiset<int> held;
    for (const auto &entry : t.ref) {
      held.insert(entry.second);
      t.node[static_cast<size_t>(entry.second)] = nullptr;
    }
    EXPECT_EQ(held, now) << "heap_delete must release exactly the data it holds";
    // The tail has been compared with the reference, so it joins the expected list; otherwise the
    // next check would take these releases for stray ones.
    expected_releases_.insert(expected_releases_.end(),
                              released.begin() + static_cast<long>(before.size()), released.end());
    t.ref.clear();
    heap_init(&t.h, item_cmp, count_release);
  }

  /* Drains by removal, then checks that the heap stays usable. */
  void empty_heap(Tracked &t)
  {
    while (!t.ref.empty())
      remove_min(t);
    // One more removal, now on an empty heap, takes the branch that expects null.
    remove_min(t);
    EXPECT_EQ(nullptr, heap_peek_min(&t.h));
  }

  void check(const Tracked &t)
  {
    ASSERT_EQ(t.ref.size(), t.h.size);
    ASSERT_EQ(t.ref.empty(), t.h.min == nullptr);
    ASSERT_EQ(expected_releases_, released) << "a datum was released at the wrong time";
    // An empty heap prints "(null)" with no size line, which parse_forest would refuse.
    if (t.ref.empty())
      return;
    uint32_t size = 0;
    std::vector<Shown> roots;
    // print_heap takes a pointer it may write through, and t is const here.
    heap_t copy = t.h;
    ASSERT_TRUE(parse_forest(printed(&copy), size, roots));
    ASSERT_EQ(t.h.size, size);
    std::set<std::string> seen;
    size_t nodes = 0;
    check_order(roots, nullptr, seen, nodes);
    EXPECT_EQ(t.ref.size(), nodes);
    // The first root printed is min, so its key must equal the least key of the reference.
    EXPECT_EQ(t.ref.begin()->first, by_name(roots[0].name)->key) << "min is not a least root";
    if (removed_from_ == &t) {
      // A removal merges roots of equal degree, so no child count may occur twice among the roots.
      // A repeated count makes insert report false.
      std::set<size_t> degrees;
      for (const Shown &r : roots)
        EXPECT_TRUE(degrees.insert(r.children.size()).second)
            << "two roots of degree " << r.children.size() << " after a removal";
    }
  }

  // Depends on the default names of Items: "i17" gives 17. Items made for a model must not be
  // given names of their own.
  const Item *by_name(const std::string &name) { return items_.at(std::stoi(name.substr(1))); }

  void check_order(const std::vector<Shown> &list, const Item *parent, std::set<std::string> &seen,
                   size_t &nodes)
  {
    for (const Shown &s : list) {
      nodes++;
      // Both seen and nodes run through the whole recursion, so an item printed in two trees is
      // caught, and the final count covers the forest.
      EXPECT_TRUE(seen.insert(s.name).second) << s.name << " printed twice";
      const Item *item = by_name(s.name);
      if (parent) {
        // Equal keys are allowed, as a tie may put either item on top. Roots have no parent and
        // skip this.
        EXPECT_LE(parent->key, item->key) << s.name << " sits under a larger key";
      }
      check_order(s.children, item, seen, nodes);
    }
  }

  std::mt19937 rng_;
  Items items_;
  Tracked heaps_[2]; /* main, and a side heap that gets merged in */
  std::vector<int> expected_releases_;
  const Tracked *removed_from_ = nullptr; /* a removal just left it non-empty */
};

TEST(Heap, RandomOperationsMatchSortedReference)
{
  for (uint32_t seed = 1; seed <= 12; seed++) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    HeapModel model(seed);
    // Up to 12 * 3000 = 36000 steps in all; a fatal failure ends the run, as the model may no
    // longer agree with the heap.
    for (int i = 0; i < 3000 && !testing::Test::HasFatalFailure(); i++)
      model.step();
    model.finish();
    if (testing::Test::HasFatalFailure())
      return;
  }
}

/* A named item per letter, and scripts of insertions, removals and lowered
 * keys played on one heap. */
class HeapShape : public testing::Test {
protected:
  void SetUp() override
  {
    heap_init(&h, item_cmp, count_release);
    released.clear();
  }
  // Runs while items still exists, so count_release can read them. A test that deletes h itself
  // has to start it again.
  void TearDown() override { heap_delete(&h); }

  Item *add(heap_t *into, const std::string &name, int32_t key)
  {
    Item *item = items.make(key, name);
    // Names key both maps, so using a name again, as the scripts do, points it at the newest item
    // and node.
    nodes[name] = heap_insert(into, item);
    by_name[name] = item;
    return item;
  }
  void lower(const std::string &name, int32_t key)
  {
    // The name must have been added before: operator[] would otherwise insert a null pointer and
    // this line would follow it.
    by_name[name]->key = key;
    heap_decrease_key_no_replace(&h, nodes[name]);
  }
  std::string remove_min()
  {
    const Item *got = static_cast<const Item *>(heap_remove_min(&h));
    return got ? got->name : "(none)";
  }

  heap_t h;
  Items items;
  std::map<std::string, heap_node_t *> nodes;
  std::map<std::string, Item *> by_name;
};

struct Step {
  char op; /* 'i' insert, 'r' remove min, 'l' lower in place */
  const char *name;
  int32_t key;
};

struct Script {
  const char *name;
  std::vector<Step> steps;
  // The exact text print_heap must give after the last step.
  const char *expected;
};

/* The sixteen items b10 to b160 inserted after a0, and a0 removed: one tree
 * b10 [b20, b30[b40], b50[b60, b70[b80]], b90[b100, b110[b120], b130[b140,
 * b150[b160]]]]. */
std::vector<Step> binomial_sixteen()
{
  static const char *names[] = {"a0",  "b10",  "b20",  "b30",  "b40",  "b50",  "b60",  "b70", "b80",
                                "b90", "b100", "b110", "b120", "b130", "b140", "b150", "b160"};
  std::vector<Step> steps;
  // Seventeen insertions with keys 0 to 160. Removing a0 leaves 16 = 2^4 items, which merge into a
  // single tree whose root has 4 children.
  for (int32_t i = 0; i <= 16; i++)
    steps.push_back({'i', names[i], 10 * i});
  steps.push_back({'r', "", 0});
  return steps;
}

std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step> &b)
{
  // The left operand is taken by value, so the shared opening is extended in a copy.
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(HeapShape, PrintShowsTheForestTheRulesDetermine)
{
  // In the first consolidation script, removing a leaves b, c, d, e. Walker c meets b, both of
  // degree 0 and key 3, and takes it. Walker e meets d, which has the smaller key and takes e; d
  // now has degree 1, like c, and takes c too: d [e, c [b]]. In the last script, cutting b60 marks
  // b50, so cutting b70 later sends b50 to the roots as well.
  const Script scripts[] = {
      {"empty heap", {}, "(null)\n"},
      {"an equal key leaves the earlier minimum",
       {{'i', "a", 5}, {'i', "b", 5}, {'i', "c", 7}},
       "size = 3\nmin = a\nb\nc\n"},
      {"consolidation walks on from min; a tie keeps the walker on top",
       {{'i', "a", 1}, {'i', "b", 3}, {'i', "c", 3}, {'i', "d", 2}, {'i', "e", 4}, {'r', "", 0}},
       "size = 4\nmin = d\n  e\n  c\n    b\n"},
      {"the removed minimum's children are walked first",
       {{'i', "a", 1},
        {'i', "b", 3},
        {'i', "c", 3},
        {'i', "d", 2},
        {'i', "e", 4},
        {'r', "", 0},
        {'i', "g", 5},
        {'r', "", 0}},
       "size = 4\nmin = c\n  b\n  e\n    g\n"},
      {"of equal least roots the lowest slot wins",
       {{'i', "x", 0}, {'i', "p", 1}, {'i', "q", 1}, {'i', "r", 1}, {'r', "", 0}},
       "size = 3\nmin = r\nq\n  p\n"},
      {"a root lowered below min becomes min without a cut",
       {{'i', "a", 5}, {'i', "b", 7}, {'l', "b", 1}},
       "size = 2\nmin = b\na\n"},
      {"a tie with the parent leaves the child in place",
       {{'i', "a", 1}, {'i', "b", 3}, {'i', "c", 4}, {'r', "", 0}, {'l', "c", 3}},
       "size = 2\nmin = b\n  c\n"},
      {"a key lowered to equal the minimum leaves min",
       {{'i', "a", 1}, {'i', "b", 3}, {'l', "b", 1}},
       "size = 2\nmin = a\nb\n"},
      {"cutting the entry child hands the entry to its successor",
       binomial_sixteen() + std::vector<Step>{{'l', "b20", 5}},
       "size = 16\nmin = b20\nb10\n  b30\n    b40\n  b50\n    b60\n    b70\n      b80\n"
       "  b90\n    b100\n    b110\n      b120\n    b130\n      b140\n      b150\n        b160\n"},
      {"a marked node linked anew starts unmarked",
       binomial_sixteen() + std::vector<Step>{{'l', "b60", 45}, {'r', "", 0}, {'l', "b70", 35}},
       "size = 15\nmin = b20\n  b60\nb30\n  b40\n  b50\nb90\n  b100\n  b110\n    b120\n"
       "  b130\n    b140\n    b150\n      b160\nb70\n  b80\n"},
      {"cutting an only child leaves its parent childless",
       binomial_sixteen() + std::vector<Step>{{'l', "b160", 145}},
       "size = 16\nmin = b10\n  b20\n  b30\n    b40\n  b50\n    b60\n    b70\n      b80\n"
       "  b90\n    b100\n    b110\n      b120\n    b130\n      b140\n      b150\nb160\n"},
      {"a cut under marked ancestors moves them all to the root list",
       binomial_sixteen() +
           std::vector<Step>{{'l', "b140", 125}, {'l', "b100", 85}, {'l', "b150", 115}},
       "size = 16\nmin = b10\n  b20\n  b30\n    b40\n  b50\n    b60\n    b70\n      b80\n"
       "b140\nb100\nb150\n  b160\nb130\nb90\n  b110\n    b120\n"},
      {"the cascade marks the first unmarked ancestor, so its next loss cuts it",
       binomial_sixteen() + std::vector<Step>{{'l', "b60", 45}, {'l', "b80", 65}, {'l', "b70", 48}},
       "size = 16\nmin = b10\n  b20\n  b30\n    b40\n"
       "  b90\n    b100\n    b110\n      b120\n    b130\n      b140\n      b150\n        b160\n"
       "b60\nb80\nb70\nb50\n"},
  };
  for (const Script &s : scripts) {
    SCOPED_TRACE(s.name);
    heap_delete(&h);
    // heap_delete clears the comparison, so each script needs a fresh start. The items and maps
    // carry over, but every script adds the names it uses.
    heap_init(&h, item_cmp, count_release);
    for (const Step &st : s.steps) {
      if (st.op == 'i')
        add(&h, st.name, st.key);
      else if (st.op == 'r')
        remove_min();
      else
        lower(st.name, st.key);
    }
    EXPECT_EQ(s.expected, printed(&h));
  }
}

TEST_F(HeapShape, DecreaseKeyRefusesAnythingNotStrictlyLower)
{
  add(&h, "a", 1);
  add(&h, "b", 5);
  Item *same = items.make(5, "same");
  Item *higher = items.make(6, "higher");
  EXPECT_EQ(1, heap_decrease_key(&h, nodes["b"], same));
  EXPECT_EQ(1, heap_decrease_key(&h, nodes["b"], higher));
  EXPECT_TRUE(released.empty());
  Item *lower_item = items.make(0, "c");
  EXPECT_EQ(0, heap_decrease_key(&h, nodes["b"], lower_item));
  // The item that b's node held is released once, and the two refusals add nothing. Items still
  // owns it, so its id can be read.
  EXPECT_EQ(std::vector<int>{by_name["b"]->id}, released);
  EXPECT_EQ("size = 2\nmin = c\na\n", printed(&h));
}

TEST_F(HeapShape, MergeJoinsRootListsAndClearsInputs)
{
  heap_t h1;
  heap_t h2;
  heap_t empty;
  heap_init(&h1, item_cmp, count_release);
  heap_init(&h2, item_cmp, count_release);
  heap_init(&empty, item_cmp, count_release);
  add(&h1, "a", 1);
  add(&h1, "b", 3);
  add(&h2, "c", 1);
  add(&h2, "d", 2);

  heap_t with_empty;
  ASSERT_EQ(0, heap_combine(&with_empty, &empty, &h2));
  EXPECT_EQ("size = 2\nmin = c\nd\n", printed(&with_empty));
  // An input that had no nodes is cleared like any other.
  EXPECT_EQ(nullptr, empty.compare);

  /* Equal minima: h2's wins; h2's roots go right after h1's minimum. */
  ASSERT_EQ(0, heap_combine(&h, &h1, &with_empty));
  // The roots of h1 are a, b; putting c, d right after a gives the ring a, c, d, b, which read
  // from the new minimum c is c, d, b, a. All four nodes now belong to h, which TearDown deletes.
  EXPECT_EQ("size = 4\nmin = c\nd\nb\na\n", printed(&h));
  EXPECT_EQ(nullptr, h1.min);
  EXPECT_EQ(nullptr, with_empty.min);

  heap_t e1;
  heap_t e2;
  heap_t both_empty;
  // Two null release functions count as equal, so these heaps may merge, and the result keeps the
  // null.
  heap_init(&e1, item_cmp, nullptr);
  heap_init(&e2, item_cmp, nullptr);
  ASSERT_EQ(0, heap_combine(&both_empty, &e1, &e2));
  EXPECT_EQ(nullptr, both_empty.min);
  EXPECT_EQ(0u, both_empty.size);
  EXPECT_EQ(item_cmp, both_empty.compare);
  EXPECT_EQ(nullptr, both_empty.datum_delete);
}

/* Descendants before their node, roots in list order from min; data handed
 * back by removal are never released. */
TEST_F(HeapShape, DeleteReleasesDepthFirstAndOnlyWhatItHolds)
{
  for (const Step &st :
       std::vector<Step>{{'i', "a", 1}, {'i', "b", 3}, {'i', "c", 3}, {'i', "d", 2}, {'i', "e", 4}})
    add(&h, st.name, st.key);
  ASSERT_EQ("a", remove_min()); /* d [e, c [b]] */
  add(&h, "g", 5);
  heap_delete(&h);
  std::vector<std::string> order;
  for (int id : released)
    order.push_back(items.at(id)->name);
  // For d [e, c [b]], e goes first, then b before its parent c, then d, then the second root g.
  // The removed a is missing, as it went back to the caller.
  EXPECT_EQ((std::vector<std::string>{"e", "b", "c", "d", "g"}), order);
  EXPECT_EQ(nullptr, h.compare);
  // TearDown deletes h once more, so it gets a valid empty record first.
  heap_init(&h, item_cmp, count_release);
}

TEST_F(HeapShape, EmptyHeapStaysUsable)
{
  EXPECT_EQ(nullptr, heap_remove_min(&h));
  EXPECT_EQ(0u, h.size);
  add(&h, "a", 2);
  EXPECT_EQ("a", remove_min());
  EXPECT_EQ(nullptr, h.min);
  EXPECT_EQ(nullptr, heap_remove_min(&h));
  // Inserting after the heap has run empty must set min again from nothing.
  add(&h, "b", 1);
  EXPECT_EQ("size = 1\nmin = b\n", printed(&h));
}

TEST_F(HeapShape, NodeListPrintsDataAddressesOnce)
{
  testing::internal::CaptureStdout();
  print_heap_node_list(nullptr);
  EXPECT_EQ("", testing::internal::GetCapturedStdout());

  Item *a = add(&h, "a", 1);
  Item *b = add(&h, "b", 2);
  char expected[64];
  // The data addresses are expected, not those of the nodes, with a space after each. With 64-bit
  // addresses written as 0x and up to 16 digits, the text takes at most 2 * 19 + 1 = 39 characters
  // and fits.
  snprintf(expected, sizeof expected, "%p %p \n", static_cast<void *>(a), static_cast<void *>(b));
  testing::internal::CaptureStdout();
  // The roots form a ring, so the printing has to stop when it is back at the node it started
  // from.
  print_heap_node_list(nodes["a"]);
  EXPECT_EQ(expected, testing::internal::GetCapturedStdout());
}

TEST(HeapDeathTest, FailedNodeAllocationIsAnAssertionInEveryBuild)
{
  heap_t h;
  heap_init(&h, item_cmp, nullptr);
  Item item{1, 0, "a"};
  // The statement runs in a child process, so neither the armed calloc failure nor the abort
  // reaches the other tests. The pattern spells out the assertion's source text, so renaming n or
  // rewording that line in heap.cpp means changing it here too.
  EXPECT_DEATH(
      {
        calloc_hook::fail_next();
        heap_insert(&h, &item);
      },
      "heap\\.cpp:[0-9]+: heap_insert: Assertion `\\(n = calloc\\(1, sizeof \\(\\*n\\)\\)\\)' "
      "failed\\.");
}

} // namespace
