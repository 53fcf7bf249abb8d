/*
 * Plays a download described by a test step, from the DownloadStarting event to the file on disk.
 * The host's answer is read from the event's args once its handlers have returned or its deferral
 * completes, and only then does a transfer begin or the download end as cancelled. The transfer
 * reposts itself to the queue between chunks, so the host can cancel or a later step can release
 * it in the meantime. Each ending sets the state, raises StateChanged and logs what is on disk.
 */
#include "downloads.hpp"

#include <algorithm>
#include <memory>

#include "event_args.hpp"
#include "queue.hpp"
#include "steps.hpp"

namespace standin {
namespace {

// Shared by the event's args, the transfer and the host. The path stays empty until the host's
// answer is read, so during DownloadStarting the path is found in the args instead. The total is
// only what the host is told; Transfer::deliver decides how many bytes arrive.
struct DownloadOperation : Base<ICoreWebView2DownloadOperation> {
  std::wstring uri;
  std::wstring path;  // the result path the host left
  INT64 total = -1;   // the stated length; -1: none
  INT64 received = 0;
  COREWEBVIEW2_DOWNLOAD_STATE state = 0;
  COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason = 0;
  bool cancel_asked = false;
  Registrations events;
};

DownloadOperation* make_operation() {
  static const ICoreWebView2DownloadOperationVtbl vt = [] {
    using Op = ICoreWebView2DownloadOperation;
    auto v = STANDIN_VTABLE(DownloadOperation, ICoreWebView2DownloadOperation);
    STANDIN_EVENT_AS(DownloadOperation, ICoreWebView2DownloadOperation, BytesReceivedChanged,
                     ICoreWebView2BytesReceivedChangedEventHandler)
    STANDIN_EVENT_AS(DownloadOperation, ICoreWebView2DownloadOperation, StateChanged,
                     ICoreWebView2StateChangedEventHandler)
    STANDIN_TEXT_UNLOGGED(DownloadOperation, Op, get_Uri, uri)
    STANDIN_TEXT_UNLOGGED(DownloadOperation, Op, get_ResultFilePath, path)
    STANDIN_ANSWER_UNLOGGED(DownloadOperation, Op, get_TotalBytesToReceive, INT64, total)
    STANDIN_ANSWER_UNLOGGED(DownloadOperation, Op, get_BytesReceived, INT64, received)
    STANDIN_ANSWER_UNLOGGED(DownloadOperation, Op, get_State, COREWEBVIEW2_DOWNLOAD_STATE, state)
    STANDIN_ANSWER_UNLOGGED(DownloadOperation, Op, get_InterruptReason, COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON, reason)
    v.Cancel = [](Op* s) -> HRESULT {
      log_call("ICoreWebView2DownloadOperation::Cancel");
      // Only marks the wish: the next turn of transfer() deletes the partial file and raises
      // StateChanged, so the host gets no event from inside its own Cancel call.
      self_of<DownloadOperation>(s)->cancel_asked = true;
      return S_OK;
    };
    return v;
  }();
  auto* op = make_object<DownloadOperation>(vt);
  return op;
}

// Starts with the runtime's defaults, which the host's handlers may overwrite. While a deferral is
// open, on_deferral_complete holds the rest of the download.
struct DownloadArgs : Base<ICoreWebView2DownloadStartingEventArgs> {
  DownloadOperation* operation = nullptr;
  BOOL cancel = FALSE;
  BOOL handled = FALSE;  // TRUE: the runtime's own download dialog is not shown
  std::wstring path;     // where the runtime would save it
  Deferral* deferral = nullptr;
  std::function<void()> on_deferral_complete;
};

DownloadArgs* make_download_args(DownloadOperation* operation) {
  static const ICoreWebView2DownloadStartingEventArgsVtbl vt = [] {
    using A = ICoreWebView2DownloadStartingEventArgs;
    auto v = STANDIN_VTABLE(DownloadArgs, ICoreWebView2DownloadStartingEventArgs);
    STANDIN_HAND_OUT_UNLOGGED(DownloadArgs, A, get_DownloadOperation, ICoreWebView2DownloadOperation, operation)
    STANDIN_STORE_FLAG(DownloadArgs, A, ICoreWebView2DownloadStartingEventArgs, put_Cancel, "cancel", cancel)
    STANDIN_TEXT_UNLOGGED(DownloadArgs, A, get_ResultFilePath, path)
    v.put_ResultFilePath = [](A* s, LPCWSTR path) -> HRESULT {
      log_call("ICoreWebView2DownloadStartingEventArgs::put_ResultFilePath", {{"path", utf8(path)}});
      if (path == nullptr) return E_INVALIDARG;
      self_of<DownloadArgs>(s)->path = path;
      return S_OK;
    };
    STANDIN_STORE_FLAG(DownloadArgs, A, ICoreWebView2DownloadStartingEventArgs, put_Handled, "handled", handled)
    STANDIN_DEFERRAL(DownloadArgs, A, ICoreWebView2DownloadStartingEventArgs)
    return v;
  }();
  auto* a = make_object<DownloadArgs>(vt);
  a->operation = operation;
  return a;
}

void download_state(DownloadOperation* op, COREWEBVIEW2_DOWNLOAD_STATE state,
                    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason) {
  // Both fields are set before the event is raised, because it carries no args and a handler has
  // to ask the operation for them.
  op->state = state;
  op->reason = reason;
  op->events.raise<ICoreWebView2StateChangedEventHandler>("StateChanged", &op->iface, static_cast<IUnknown*>(nullptr));
}

std::wstring partial_of(const DownloadOperation* op) { return op->path + L".crdownload"; }

void log_download_end(const DownloadOperation* op) {
  // Indexed by the operation's state, so the order must follow its values 0, 1 and 2.
  static const char* states[] = {"in_progress", "interrupted", "completed"};
  WIN32_FILE_ATTRIBUTE_DATA file{};
  // This can be true for an interrupted download too, as a file that was at the path beforehand is
  // left alone.
  const bool exists = GetFileAttributesExW(op->path.c_str(), GetFileExInfoStandard, &file) != FALSE;
  log_event("download_end", {{"uri", utf8(op->uri.c_str())},
                             {"state", states[op->state]},
                             {"reason", op->reason},
                             {"path", utf8(op->path.c_str())},
                             {"exists", exists},
                             {"size", exists ? file.nFileSizeLow : 0},
                             {"partial_exists", GetFileAttributesW(partial_of(op).c_str()) != INVALID_FILE_ATTRIBUTES}});
}

// The transfer, a chunk per turn of the loop, written to "<path>.crdownload"
// and moved to the path at its end, replacing what is there, as the runtime
// does. `deliver` bytes arrive (fewer than stated: cut off); held after the
// first chunk until released or cancelled.
struct Transfer {
  Run* run;
  DownloadOperation* op;
  INT64 deliver;
  INT64 chunk;
  bool hold;
  bool interrupt;  // ends INTERRUPTED (NETWORK_FAILED) rather than COMPLETED
  bool held = false;
};

// Runs one turn. The cancel check comes first, so a cancel wins over a hold, over remaining bytes
// and over completion, even when the last chunk has already arrived.
void transfer(std::shared_ptr<Transfer> t) {
  DownloadOperation* op = t->op;
  if (op->cancel_asked) {
    DeleteFileW(partial_of(op).c_str());
    download_state(op, 1, 26);  // USER_CANCELED
    return log_download_end(op);
  }
  // Needs at least one received chunk, so the host sees some progress before the hold. The held
  // flag keeps the repeated checks from logging download_held again.
  if (t->hold && op->received > 0 && !t->run->download_released) {
    if (!t->held) log_event("download_held", {{"uri", utf8(op->uri.c_str())}, {"received", op->received}});
    t->held = true;
    return post_after(25, [t] { transfer(t); });
  }
  if (op->received < t->deliver) {
    // The last chunk is cut to fit: 2500 bytes in chunks of 1000 arrive as 1000, 1000 and 500, and
    // a fourth turn ends the transfer. The chunk must be above zero, or received would never reach
    // deliver.
    const INT64 n = std::min(t->chunk, t->deliver - op->received);
    // The first turn creates the file and later ones append to it, as it is closed again after
    // each chunk.
    HANDLE f = CreateFileW(partial_of(op).c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    const std::string bytes(static_cast<std::size_t>(n), 'x');
    DWORD written = 0;
    if (f != INVALID_HANDLE_VALUE) {
      WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
      CloseHandle(f);
    }
    op->received += n;
    op->events.raise<ICoreWebView2BytesReceivedChangedEventHandler>("BytesReceivedChanged", &op->iface,
                                                                     static_cast<IUnknown*>(nullptr));
    return post([t] { transfer(t); });
  }
  if (t->interrupt) {
    DeleteFileW(partial_of(op).c_str());
    download_state(op, 1, 12);  // NETWORK_FAILED
  } else {
    // Moved before the state changes, so a StateChanged handler already finds the file under its
    // final name.
    MoveFileExW(partial_of(op).c_str(), op->path.c_str(), MOVEFILE_REPLACE_EXISTING);
    download_state(op, 2, 0);
  }
  log_download_end(op);
}

}  // namespace

void start_download(Run& run, WebView* w, const json& step) {
  const std::wstring folder = own_folder() + L"\\Downloads";
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring uri = wide(step.value("uri", ""));
  if (step.value("user_initiated", false)) {
    // A download the user started is preceded by a navigation, which takes the web view's next
    // navigation number.
    auto* starting = make_starting_args(uri, true, w->next_navigation++);
    w->events.raise<ICoreWebView2NavigationStartingEventHandler>("NavigationStarting", &w->iface, &starting->iface);
  }
  auto* op = make_operation();
  op->uri = uri;
  op->total = step.value("stated", static_cast<INT64>(-1));
  auto* args = make_download_args(op);
  args->path = folder + L"\\" + wide(step.value("name", "download"));
  // Without a deliver field the stated length arrives if it is above zero, otherwise 4000 bytes: a
  // stated 3000 gives three chunks of the default 1000, no stated length gives four.
  auto t = std::make_shared<Transfer>(Transfer{&run, op, step.value("deliver", op->total > 0 ? op->total : INT64{4000}),
                                               step.value("chunk", INT64{1000}), step.value("hold", false),
                                               step.value("interrupt", false)});
  const int handlers =
      w->events.raise<ICoreWebView2DownloadStartingEventHandler>("DownloadStarting", &w->iface, &args->iface);
  // Captures by value because it may run after start_download has returned, when the host
  // completes its deferral.
  const auto answered = [args, op, t, handlers] {
    // Fixes the path before the first turn, since the partial file's name is derived from it.
    op->path = args->path;
    log_event("download_started", {{"uri", utf8(op->uri.c_str())},
                                   {"handlers", handlers},
                                   {"deferred", args->deferral != nullptr},
                                   {"cancel", args->cancel != FALSE},
                                   {"handled", args->handled != FALSE},
                                   {"path", utf8(op->path.c_str())}});
    if (!args->cancel) return transfer(t);
    download_state(op, 1, 26);  // USER_CANCELED: nothing saved, no dialog
    log_download_end(op);
  };
  // A handler may take a deferral and complete it before returning; the answer is then final and
  // is read at once, as it is without a deferral.
  if (args->deferral && !args->deferral->completed) {
    args->on_deferral_complete = answered;
  } else {
    answered();
  }
}

void step_download(const Step& step) {
  start_download(step.run, step.view, step.fields);
  // Does not wait for the download to end, so a following step can release a held one.
  step.next();
}

void step_release_download(const Step& step) {
  // The flag belongs to the run, not to one download: while it is set, no transfer of the run is
  // held.
  step.run.download_released = true;
  step.next();
}

}  // namespace standin
