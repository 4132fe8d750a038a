/*
 * The heap on its own, beside std::priority_queue and two Boost.Heap
 * queues, on the same records and the same random keys:
 *
 *   insert_remove_all  every record in, then every record out;
 *   remove_decrease    every record in, then until empty: remove the least,
 *                      and lower the keys of two records still queued.
 *
 * Keys live in the records, as in the distance maps: the product's heap and
 * the Boost queues lower them in place and are told through the record's
 * handle. std::priority_queue has no decrease-key, so it gets the usual
 * stand-in: push the record again with its new key and skip stale entries
 * on removal.
 */
#include "heap_bench.h"

#include <benchmark/benchmark.h>
#include <boost/heap/fibonacci_heap.hpp>
#include <boost/heap/pairing_heap.hpp>

#include <cstdint>
#include <queue>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "heap.h"

namespace {

/* Where a removed record's slot in the live list points. */
constexpr uint32_t NOT_LIVE = UINT32_MAX;

/* Keys start below 2^29 and fall by at most 2^20 per lowering, which no
 * record meets more than a few dozen times, so the difference of two keys
 * always fits 32 bits. */
constexpr int32_t KEY_RANGE = 1 << 29;
constexpr int32_t MAX_DROP = 1 << 20;

/* Lowered keys per removal in remove_decrease. */
constexpr int LOWERINGS = 2;

struct Rec {
  int32_t key;
  uint32_t id;
  uint32_t live; /* index in the live list, NOT_LIVE once removed */
  heap_node_t *hn;
};

int32_t rec_cmp(const void *a, const void *b)
{
  return static_cast<const Rec *>(a)->key - static_cast<const Rec *>(b)->key;
}

/* Boost and the standard queue put the greatest first. */
struct RecAfter {
  bool operator()(const Rec *a, const Rec *b) const { return a->key > b->key; }
};

using boost_fibonacci = boost::heap::fibonacci_heap<Rec *, boost::heap::compare<RecAfter>>;
using boost_pairing = boost::heap::pairing_heap<Rec *, boost::heap::compare<RecAfter>>;

/* One workload of n records: the starting keys, and for every lowering a
 * draw that picks a live record and the amount it falls. */
struct Workload {
  std::vector<int32_t> keys;
  std::vector<std::pair<uint32_t, int32_t>> lowerings;

  explicit Workload(size_t n)
  {
    std::mt19937 rng(static_cast<uint32_t>(n));
    std::uniform_int_distribution<int32_t> key(0, KEY_RANGE - 1);
    std::uniform_int_distribution<int32_t> drop(1, MAX_DROP);
    for (size_t i = 0; i < n; i++)
      keys.push_back(key(rng));
    for (size_t i = 0; i < LOWERINGS * n; i++)
      lowerings.push_back({static_cast<uint32_t>(rng()), drop(rng)});
  }
};

const Workload &workload(size_t n)
{
  static const Workload small(1680);
  static const Workload large(100000);
  return n == small.keys.size() ? small : large;
}

/* The records and the list of those still queued, reset before each pass
 * (the same small cost for every queue). */
struct Pass {
  std::vector<Rec> recs;
  std::vector<Rec *> live;
  size_t next_lowering = 0;

  explicit Pass(const Workload &w) : recs(w.keys.size()) { reset(w); }

  void reset(const Workload &w)
  {
    live.clear();
    for (size_t i = 0; i < recs.size(); i++) {
      recs[i] = {w.keys[i], static_cast<uint32_t>(i), static_cast<uint32_t>(i), nullptr};
      live.push_back(&recs[i]);
    }
    next_lowering = 0;
  }

  void removed(Rec *r)
  {
    Rec *last = live.back();
    live[r->live] = last;
    last->live = r->live;
    live.pop_back();
    r->live = NOT_LIVE;
  }

  /* Lowers one live record's key in place and returns it. */
  Rec *lower(const Workload &w)
  {
    const auto &[pick, drop] = w.lowerings[next_lowering++];
    Rec *r = live[pick % live.size()];
    r->key -= drop;
    return r;
  }
};

/* --- the product's heap --- */

void ours_insert_remove_all(benchmark::State &state, const Workload &w)
{
  Pass pass(w);
  for (auto _ : state) {
    heap_t h;
    heap_init(&h, rec_cmp, nullptr);
    for (Rec &r : pass.recs)
      heap_insert(&h, &r);
    while (void *v = heap_remove_min(&h))
      benchmark::DoNotOptimize(v);
  }
}

void ours_remove_decrease(benchmark::State &state, const Workload &w)
{
  Pass pass(w);
  for (auto _ : state) {
    pass.reset(w);
    heap_t h;
    heap_init(&h, rec_cmp, nullptr);
    for (Rec &r : pass.recs)
      r.hn = heap_insert(&h, &r);
    while (Rec *r = static_cast<Rec *>(heap_remove_min(&h))) {
      pass.removed(r);
      for (int i = 0; i < LOWERINGS && !pass.live.empty(); i++)
        heap_decrease_key_no_replace(&h, pass.lower(w)->hn);
    }
  }
}

/* --- Boost.Heap's mutable queues --- */

template <typename Queue>
void boost_insert_remove_all(benchmark::State &state, const Workload &w)
{
  Pass pass(w);
  for (auto _ : state) {
    Queue q;
    for (Rec &r : pass.recs)
      q.push(&r);
    while (!q.empty()) {
      benchmark::DoNotOptimize(q.top());
      q.pop();
    }
  }
}

template <typename Queue>
void boost_remove_decrease(benchmark::State &state, const Workload &w)
{
  Pass pass(w);
  std::vector<typename Queue::handle_type> handles(pass.recs.size());
  for (auto _ : state) {
    pass.reset(w);
    Queue q;
    for (Rec &r : pass.recs)
      handles[r.id] = q.push(&r);
    while (!q.empty()) {
      Rec *r = q.top();
      q.pop();
      pass.removed(r);
      for (int i = 0; i < LOWERINGS && !pass.live.empty(); i++)
        q.increase(handles[pass.lower(w)->id]); /* lower key, higher priority */
    }
  }
}

/* --- std::priority_queue --- */

void std_insert_remove_all(benchmark::State &state, const Workload &w)
{
  Pass pass(w);
  for (auto _ : state) {
    std::priority_queue<Rec *, std::vector<Rec *>, RecAfter> q;
    for (Rec &r : pass.recs)
      q.push(&r);
    while (!q.empty()) {
      benchmark::DoNotOptimize(q.top());
      q.pop();
    }
  }
}

/* Entries carry the key they were queued with; an entry whose key no
 * longer matches its record, or whose record is gone, is stale. */
void std_remove_decrease(benchmark::State &state, const Workload &w)
{
  using Entry = std::pair<int32_t, Rec *>;
  struct EntryAfter {
    bool operator()(const Entry &a, const Entry &b) const { return a.first > b.first; }
  };
  Pass pass(w);
  for (auto _ : state) {
    pass.reset(w);
    std::priority_queue<Entry, std::vector<Entry>, EntryAfter> q;
    for (Rec &r : pass.recs)
      q.push({r.key, &r});
    while (!q.empty()) {
      const Entry e = q.top();
      q.pop();
      if (e.second->live == NOT_LIVE || e.first != e.second->key)
        continue;
      pass.removed(e.second);
      for (int i = 0; i < LOWERINGS && !pass.live.empty(); i++) {
        Rec *r = pass.lower(w);
        q.push({r->key, r});
      }
    }
  }
}

using heap_bench_fn = void (*)(benchmark::State &, const Workload &);

void register_heap_benchmarks()
{
  struct Entry {
    const char *workload;
    const char *queue;
    heap_bench_fn fn;
  };
  const Entry entries[] = {
      {"heap_insert_remove_all", heap_bench::OURS, ours_insert_remove_all},
      {"heap_insert_remove_all", "boost_fibonacci", boost_insert_remove_all<boost_fibonacci>},
      {"heap_insert_remove_all", "boost_pairing", boost_insert_remove_all<boost_pairing>},
      {"heap_insert_remove_all", "std_priority_queue", std_insert_remove_all},
      {"heap_remove_decrease", heap_bench::OURS, ours_remove_decrease},
      {"heap_remove_decrease", "boost_fibonacci", boost_remove_decrease<boost_fibonacci>},
      {"heap_remove_decrease", "boost_pairing", boost_remove_decrease<boost_pairing>},
      {"heap_remove_decrease", "std_priority_queue", std_remove_decrease},
  };
  for (size_t n : {size_t{1680}, size_t{100000}})
    for (const Entry &e : entries) {
      const std::string name = std::string(e.workload) + "/" + e.queue + "/" + std::to_string(n);
      const heap_bench_fn fn = e.fn;
      benchmark::RegisterBenchmark(name.c_str(), [fn, n](benchmark::State &s) {
        fn(s, workload(n));
      })->Unit(benchmark::kMicrosecond);
    }
}

const bool registered = (register_heap_benchmarks(), true);

} // namespace
