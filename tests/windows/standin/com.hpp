// The COM plumbing every object of the stand-in shares: the object's layout
// (its interface first, then a count) and its vtable, IUnknown, the handlers
// the host registers for an event, and the macros for the slots most
// objects have.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "log.hpp"
#include "standin_abi.hpp"
#include "text.hpp"

namespace standin {

// Every object starts with its interface (the vtable pointer), then a count.
template <typename I>
struct Base {
  I iface;
  ULONG refs = 1;
};

template <typename T>
T* self_of(void* iface) {
  return reinterpret_cast<T*>(iface);
}

template <typename T, typename I, typename V>
void set_unknown(V& v, const GUID& iid, const char* name) {
  static GUID own = iid;
  static const char* own_name = name;
  v.QueryInterface = [](I* self, REFIID riid, void** out) -> HRESULT {
    if (out == nullptr) return E_POINTER;
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, own)) {
      ++self_of<Base<I>>(self)->refs;
      *out = self;
      return S_OK;
    }
    *out = nullptr;
    log_call(std::string(own_name) + "::QueryInterface", {{"iid", guid_text(riid)}, {"result", "E_NOINTERFACE"}});
    return E_NOINTERFACE;
  };
  v.AddRef = [](I* self) -> ULONG { return ++self_of<Base<I>>(self)->refs; };
  // Objects stay for the life of the process; a count below zero is the
  // host releasing what it does not own.
  v.Release = [](I* self) -> ULONG {
    auto* b = self_of<Base<I>>(self);
    if (b->refs == 0) {
      log_call(std::string(own_name) + "::Release", {{"error", "released more often than referenced"}});
      return 0;
    }
    return --b->refs;
  };
}

// A vtable of the interface's logging stubs (standin_abi.hpp) with IUnknown
// filled in for objects of type T; the caller fills in the slots it plays.
template <typename T, typename I, typename V>
V vtable_of(V (*stubs)(), const GUID& iid, const char* name) {
  V v = stubs();
  set_unknown<T, I>(v, iid, name);
  return v;
}

// The same for the interface `I` by its name, for objects of type T.
#define STANDIN_VTABLE(T, I) vtable_of<T, I>(stub_vtable_##I, IID_##I, #I)

// A new object of type T on the vtable `vt`, with one reference.
template <typename T, typename V>
T* make_object(const V& vt) {
  auto* object = new T{};
  object->iface.lpVtbl = &vt;
  return object;
}

template <typename I>
void add_ref(I* p) {
  if (p) p->lpVtbl->AddRef(p);
}

// Handlers the host registered, per event, with their tokens (unique across
// the run). Every handler ever registered is kept too, referenced: an event
// already on its way when the host removed its handler still reaches it.
struct Registrations {
  std::map<std::string, std::vector<std::pair<std::int64_t, IUnknown*>>> by_event;
  std::map<std::string, std::vector<IUnknown*>> ever;
  static inline std::int64_t next = 1;

  template <typename H>
  HRESULT add(const std::string& owner, const char* event, H* handler, EventRegistrationToken* token) {
    if (handler == nullptr || token == nullptr) return E_POINTER;
    add_ref(handler);
    token->value = next++;
    log_call(owner + "::add_" + event, {{"token", token->value}});
    by_event[event].emplace_back(token->value, reinterpret_cast<IUnknown*>(handler));
    ever[event].push_back(reinterpret_cast<IUnknown*>(handler));
    return S_OK;
  }
  HRESULT remove(const std::string& owner, const char* event, EventRegistrationToken token) {
    auto& list = by_event[event];
    const auto removed = std::erase_if(list, [&](const auto& e) { return e.first == token.value; });
    log_call(owner + "::remove_" + event, {{"token", token.value}, {"registered", removed == 1}});
    return S_OK;
  }
  // What a handler removed a moment ago still gets: the event in flight.
  template <typename H, typename S, typename A>
  int raise_stale(const char* event, S* sender, A* args) {
    auto list = ever[event];
    for (IUnknown* unknown : list) {
      auto* h = reinterpret_cast<H*>(unknown);
      h->lpVtbl->Invoke(h, sender, args);
    }
    return static_cast<int>(list.size());
  }
  template <typename H, typename S, typename A>
  int raise(const char* event, S* sender, A* args) {
    auto list = by_event[event];  // a handler may unregister itself
    for (auto& [token, unknown] : list) {
      auto* h = reinterpret_cast<H*>(unknown);
      h->lpVtbl->Invoke(h, sender, args);
    }
    return static_cast<int>(list.size());
  }
};

// Args objects the host is not expected to read: every slot a logging stub.
template <typename I, typename V>
I* make_silent(V (*stubs)(), const GUID& iid, const char* name) {
  static V vt = [&] {
    V v = stubs();
    set_unknown<Base<I>, I>(v, iid, name);
    return v;
  }();
  auto* b = new Base<I>{};
  b->iface.lpVtbl = &vt;
  return &b->iface;
}

#define STANDIN_EVENT(Owner, Iface, Event)                                                               \
  v.add_##Event = [](Iface* s, ICoreWebView2##Event##EventHandler* h, EventRegistrationToken* t) -> HRESULT { \
    return self_of<Owner>(s)->events.add(#Iface, #Event, h, t);                                          \
  };                                                                                                     \
  v.remove_##Event = [](Iface* s, EventRegistrationToken t) -> HRESULT {                                 \
    return self_of<Owner>(s)->events.remove(#Iface, #Event, t);                                          \
  };
#define STANDIN_EVENT_AS(Owner, Iface, Event, Handler)                                                   \
  v.add_##Event = [](Iface* s, Handler* h, EventRegistrationToken* t) -> HRESULT {                       \
    return self_of<Owner>(s)->events.add(#Iface, #Event, h, t);                                          \
  };                                                                                                     \
  v.remove_##Event = [](Iface* s, EventRegistrationToken t) -> HRESULT {                                 \
    return self_of<Owner>(s)->events.remove(#Iface, #Event, t);                                          \
  };

// The slots most objects have, each one statement in a vtable's initializer
// (`v`): a field answered through the out-parameter, a text field answered
// as a COM string, an object of its own handed out (referenced), a value or
// a flag stored (and logged under `key`). Each logs the call as
// "<Logged>::<Method>", Logged being the interface as the log names it;
// the _UNLOGGED ones log nothing.
#define STANDIN_ANSWER_AS(Owner, Iface, Method, Type, field, logging) \
  v.Method = [](Iface* s, Type* out) -> HRESULT {                     \
    logging;                                                          \
    if (!out) return E_POINTER;                                       \
    *out = self_of<Owner>(s)->field;                                  \
    return S_OK;                                                      \
  };
#define STANDIN_ANSWER(Owner, Iface, Logged, Method, Type, field) \
  STANDIN_ANSWER_AS(Owner, Iface, Method, Type, field, log_call(#Logged "::" #Method))
#define STANDIN_ANSWER_UNLOGGED(Owner, Iface, Method, Type, field) \
  STANDIN_ANSWER_AS(Owner, Iface, Method, Type, field, (void)0)

#define STANDIN_TEXT_AS(Owner, Iface, Method, field, logging) \
  v.Method = [](Iface* s, LPWSTR* out) -> HRESULT {           \
    logging;                                                  \
    return co_string(self_of<Owner>(s)->field, out);          \
  };
#define STANDIN_TEXT(Owner, Iface, Logged, Method, field) \
  STANDIN_TEXT_AS(Owner, Iface, Method, field, log_call(#Logged "::" #Method))
#define STANDIN_TEXT_UNLOGGED(Owner, Iface, Method, field) STANDIN_TEXT_AS(Owner, Iface, Method, field, (void)0)

#define STANDIN_HAND_OUT_AS(Owner, Iface, Method, Type, member, logging) \
  v.Method = [](Iface* s, Type** out) -> HRESULT {                       \
    logging;                                                             \
    if (!out) return E_POINTER;                                          \
    auto* object = self_of<Owner>(s)->member;                            \
    add_ref(&object->iface);                                             \
    *out = &object->iface;                                               \
    return S_OK;                                                         \
  };
#define STANDIN_HAND_OUT(Owner, Iface, Logged, Method, Type, member) \
  STANDIN_HAND_OUT_AS(Owner, Iface, Method, Type, member, log_call(#Logged "::" #Method))
#define STANDIN_HAND_OUT_UNLOGGED(Owner, Iface, Method, Type, member) \
  STANDIN_HAND_OUT_AS(Owner, Iface, Method, Type, member, (void)0)

#define STANDIN_STORE(Owner, Iface, Logged, Method, Type, key, field) \
  v.Method = [](Iface* s, Type value) -> HRESULT {                    \
    log_call(#Logged "::" #Method, {{key, value}});                   \
    self_of<Owner>(s)->field = value;                                 \
    return S_OK;                                                      \
  };
#define STANDIN_STORE_FLAG(Owner, Iface, Logged, Method, key, field) \
  v.Method = [](Iface* s, BOOL value) -> HRESULT {                   \
    log_call(#Logged "::" #Method, {{key, value != FALSE}});         \
    self_of<Owner>(s)->field = value;                                \
    return S_OK;                                                     \
  };

}  // namespace standin
