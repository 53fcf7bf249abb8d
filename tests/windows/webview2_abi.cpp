/*
 * Reports how the compiler has laid out the WebView2 interfaces declared in win32/webview2.hpp:
 * for each one listed, its name, its IID, its base and the vtable slot of the methods named. A COM
 * call goes by slot number alone, so a declaration with a method missing or out of order still
 * compiles but calls something else; these figures make that visible to a comparison. The macros
 * turn each interface and method name into an entry, slot_of reads the slot from a pointer to the
 * method, and declared_interfaces joins the five groups into one list. Nothing here creates a web
 * view or calls a method of one.
 */
#include "webview2_abi.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <utility>

#include "win32/webview2.hpp"

namespace shell::win32 {
namespace {

// The vtable index a pointer to a virtual member function designates. g++
// (Itanium C++ ABI, also on mingw-w64) represents such a pointer as
// {1 + byte offset into the vtable, this-adjustment}; the offset is the
// compiler's own layout of the declaration, not a number written by hand.
template <typename C, typename R, typename... A>
std::ptrdiff_t slot_of(R (STDMETHODCALLTYPE C::*member)(A...)) {
  // Mirrors the two words of a g++ member function pointer, in their order in memory: the function
  // or slot first, then the adjustment to this.
  struct Representation {
    std::uintptr_t ptr;
    std::ptrdiff_t adj;
  };
  // Stops the build where a member pointer has another size, as the reading below would then make
  // no sense.
  static_assert(sizeof(member) == sizeof(Representation));
  Representation rep;
  // The language has no cast from a member pointer to integers, so the bytes are copied out. Both
  // fields are filled by this copy, which is why rep needs no initial value.
  std::memcpy(&rep, &member, sizeof rep);
  // An even first word is the plain address of a function that is not virtual. A non-zero
  // adjustment means that the method belongs to a base placed further into the object, whose
  // vtable is not the one at the interface pointer. Neither has a slot that can be reported, and
  // -1 cannot be mistaken for one.
  if ((rep.ptr & 1) == 0 || rep.adj != 0) return -1;
  // Taking off the 1 leaves the byte offset, and dividing by the pointer size gives the slot. The
  // first method after the three of IUnknown is held as 25 on a 64-bit build, so (25 - 1) / 8 = 3;
  // on a 32-bit build it is 13, and (13 - 1) / 4 is 3 again.
  return static_cast<std::ptrdiff_t>((rep.ptr - 1) / sizeof(void*));
}

std::string iid_text(const GUID& g) {
  // The text is always 38 characters: 32 digits, four hyphens and two braces. With the terminator
  // that takes 39 of the 40.
  char buf[40];
  // Zero padding and capitals give each GUID just one spelling, so that texts can be compared as
  // strings. The first two bytes of Data4 form the fourth group and the other six the last:
  // IUnknown's comes out as {00000000-0000-0000-C000-000000000046}.
  std::snprintf(buf, sizeof buf, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned long>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2],
                g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

// Name and slot come from the same token, so they cannot drift apart, and a name the interface
// lacks does not compile. A method inherited from a base works too: the pointer then has the
// base's type, and with single inheritance the slot is the same, so AddRef is 1 in each interface.
// An overloaded name cannot be passed, since slot_of could not tell which one is meant.
#define VANTO_SLOT(I, m) MethodSlot{#m, slot_of(&I::m)}
// QueryInterface has a template overload in the system header; name the
// virtual one by its signature.
#define VANTO_IUNKNOWN(I)                                                                           \
  MethodSlot{"QueryInterface",                                                                      \
             slot_of(static_cast<HRESULT (STDMETHODCALLTYPE I::*)(REFIID, void**)>(&I::QueryInterface))}, \
      VANTO_SLOT(I, AddRef), VANTO_SLOT(I, Release)
// An interface placed directly on IUnknown. The first argument is recorded as text, so it must be
// the full interface name; one of the short names below would compile but be reported as that
// short name. The slots may use the short names, as only the method's name is recorded there. The
// IID is the one attached to the declaration itself.
#define VANTO_INTERFACE(I, ...) \
  InterfaceLayout{#I, iid_text(__uuidof(I)), "IUnknown", {VANTO_IUNKNOWN(I), __VA_ARGS__}}
// A versioned interface: its own slots follow its base's.
template <typename I, typename B>
std::string_view extends(std::string_view base) {
  // Catches a base that the declaration does not derive from. An indirect base passes as well:
  // ICoreWebView2_9 could name ICoreWebView2_7 without an error, so the immediate base has to be
  // chosen with care.
  static_assert(std::is_base_of_v<B, I>);
  // The view points at a string literal made by the macro, which lasts as long as the program.
  return base;
}
// Lists the three IUnknown slots and the interface's own methods, but not those of the base, which
// have an entry of their own. The slots still count from the start of the whole table: after three
// for IUnknown and the 58 listed for ICoreWebView2, the first method of ICoreWebView2_2 belongs at
// 61.
#define VANTO_EXTENDS(I, B, ...) \
  InterfaceLayout{#I, iid_text(__uuidof(I)), extends<I, B>(#B), {VANTO_IUNKNOWN(I), __VA_ARGS__}}

// Short names for the interfaces the lists below name often.
using Opt = ICoreWebView2EnvironmentOptions;
using Env = ICoreWebView2Environment;
using Ctl = ICoreWebView2Controller;
using Wv = ICoreWebView2;
using Set = ICoreWebView2Settings;
using Req = ICoreWebView2WebResourceRequest;
using Res = ICoreWebView2WebResourceResponse;
using RArgs = ICoreWebView2WebResourceRequestedEventArgs;
using MArgs = ICoreWebView2WebMessageReceivedEventArgs;
using NArgs = ICoreWebView2NewWindowRequestedEventArgs;
using SArgs = ICoreWebView2NavigationStartingEventArgs;
using CArgs = ICoreWebView2NavigationCompletedEventArgs;
using PArgs = ICoreWebView2PermissionRequestedEventArgs;
using NArgs2 = ICoreWebView2NewWindowRequestedEventArgs2;
using NArgs3 = ICoreWebView2NewWindowRequestedEventArgs3;
using Feat = ICoreWebView2WindowFeatures;
using PArgs2 = ICoreWebView2PermissionRequestedEventArgs2;
using PArgs3 = ICoreWebView2PermissionRequestedEventArgs3;
using W2 = ICoreWebView2_2;
using W3 = ICoreWebView2_3;
using W4 = ICoreWebView2_4;
using W5 = ICoreWebView2_5;
using W6 = ICoreWebView2_6;
using W7 = ICoreWebView2_7;
using W8 = ICoreWebView2_8;
using W9 = ICoreWebView2_9;
using DArgs = ICoreWebView2DownloadStartingEventArgs;
using Op = ICoreWebView2DownloadOperation;

}  // namespace

// The environment, its options, the creation handlers and the controller.
static std::vector<InterfaceLayout> creation_interfaces() {
  // A property takes one slot for each accessor and an event one for add and one for remove. The
  // controller's 23 methods thus run from slot 3 to 25, where get_CoreWebView2 stands last. A
  // completion handler has Invoke alone, at slot 3.
  return {
      VANTO_INTERFACE(ICoreWebView2Environment, VANTO_SLOT(Env, CreateCoreWebView2Controller),
                      VANTO_SLOT(Env, CreateWebResourceResponse), VANTO_SLOT(Env, get_BrowserVersionString),
                      VANTO_SLOT(Env, add_NewBrowserVersionAvailable),
                      VANTO_SLOT(Env, remove_NewBrowserVersionAvailable)),
      VANTO_INTERFACE(ICoreWebView2EnvironmentOptions, VANTO_SLOT(Opt, get_AdditionalBrowserArguments),
                      VANTO_SLOT(Opt, put_AdditionalBrowserArguments), VANTO_SLOT(Opt, get_Language),
                      VANTO_SLOT(Opt, put_Language), VANTO_SLOT(Opt, get_TargetCompatibleBrowserVersion),
                      VANTO_SLOT(Opt, put_TargetCompatibleBrowserVersion),
                      VANTO_SLOT(Opt, get_AllowSingleSignOnUsingOSPrimaryAccount),
                      VANTO_SLOT(Opt, put_AllowSingleSignOnUsingOSPrimaryAccount)),
      VANTO_INTERFACE(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                      VANTO_SLOT(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, Invoke)),
      VANTO_INTERFACE(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                      VANTO_SLOT(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, Invoke)),
      VANTO_INTERFACE(ICoreWebView2Controller, VANTO_SLOT(Ctl, get_IsVisible), VANTO_SLOT(Ctl, put_IsVisible),
                      VANTO_SLOT(Ctl, get_Bounds), VANTO_SLOT(Ctl, put_Bounds), VANTO_SLOT(Ctl, get_ZoomFactor),
                      VANTO_SLOT(Ctl, put_ZoomFactor), VANTO_SLOT(Ctl, add_ZoomFactorChanged),
                      VANTO_SLOT(Ctl, remove_ZoomFactorChanged), VANTO_SLOT(Ctl, SetBoundsAndZoomFactor),
                      VANTO_SLOT(Ctl, MoveFocus), VANTO_SLOT(Ctl, add_MoveFocusRequested),
                      VANTO_SLOT(Ctl, remove_MoveFocusRequested), VANTO_SLOT(Ctl, add_GotFocus),
                      VANTO_SLOT(Ctl, remove_GotFocus), VANTO_SLOT(Ctl, add_LostFocus),
                      VANTO_SLOT(Ctl, remove_LostFocus), VANTO_SLOT(Ctl, add_AcceleratorKeyPressed),
                      VANTO_SLOT(Ctl, remove_AcceleratorKeyPressed), VANTO_SLOT(Ctl, get_ParentWindow),
                      VANTO_SLOT(Ctl, put_ParentWindow), VANTO_SLOT(Ctl, NotifyParentWindowPositionChanged),
                      VANTO_SLOT(Ctl, Close), VANTO_SLOT(Ctl, get_CoreWebView2)),
  };
}

// The web view and its settings.
static std::vector<InterfaceLayout> webview_interfaces() {
  // Methods that a caller never uses matter as much as the others, because each one holds its
  // place for those after it. CapturePreview belongs at slot 30 and Reload at 31; a declaration
  // without CapturePreview would put Reload at 30, and the slot of each later method would be one
  // too low. The settings' nine flags, with two accessors each, fill slots 3 to 20.
  return {
      VANTO_INTERFACE(
          ICoreWebView2, VANTO_SLOT(Wv, get_Settings), VANTO_SLOT(Wv, get_Source), VANTO_SLOT(Wv, Navigate),
          VANTO_SLOT(Wv, NavigateToString), VANTO_SLOT(Wv, add_NavigationStarting),
          VANTO_SLOT(Wv, remove_NavigationStarting), VANTO_SLOT(Wv, add_ContentLoading),
          VANTO_SLOT(Wv, remove_ContentLoading), VANTO_SLOT(Wv, add_SourceChanged), VANTO_SLOT(Wv, remove_SourceChanged),
          VANTO_SLOT(Wv, add_HistoryChanged), VANTO_SLOT(Wv, remove_HistoryChanged),
          VANTO_SLOT(Wv, add_NavigationCompleted), VANTO_SLOT(Wv, remove_NavigationCompleted),
          VANTO_SLOT(Wv, add_FrameNavigationStarting), VANTO_SLOT(Wv, remove_FrameNavigationStarting),
          VANTO_SLOT(Wv, add_FrameNavigationCompleted), VANTO_SLOT(Wv, remove_FrameNavigationCompleted),
          VANTO_SLOT(Wv, add_ScriptDialogOpening), VANTO_SLOT(Wv, remove_ScriptDialogOpening),
          VANTO_SLOT(Wv, add_PermissionRequested), VANTO_SLOT(Wv, remove_PermissionRequested),
          VANTO_SLOT(Wv, add_ProcessFailed), VANTO_SLOT(Wv, remove_ProcessFailed),
          VANTO_SLOT(Wv, AddScriptToExecuteOnDocumentCreated), VANTO_SLOT(Wv, RemoveScriptToExecuteOnDocumentCreated),
          VANTO_SLOT(Wv, ExecuteScript), VANTO_SLOT(Wv, CapturePreview), VANTO_SLOT(Wv, Reload),
          VANTO_SLOT(Wv, PostWebMessageAsJson), VANTO_SLOT(Wv, PostWebMessageAsString),
          VANTO_SLOT(Wv, add_WebMessageReceived), VANTO_SLOT(Wv, remove_WebMessageReceived),
          VANTO_SLOT(Wv, CallDevToolsProtocolMethod), VANTO_SLOT(Wv, get_BrowserProcessId),
          VANTO_SLOT(Wv, get_CanGoBack), VANTO_SLOT(Wv, get_CanGoForward), VANTO_SLOT(Wv, GoBack),
          VANTO_SLOT(Wv, GoForward), VANTO_SLOT(Wv, GetDevToolsProtocolEventReceiver), VANTO_SLOT(Wv, Stop),
          VANTO_SLOT(Wv, add_NewWindowRequested), VANTO_SLOT(Wv, remove_NewWindowRequested),
          VANTO_SLOT(Wv, add_DocumentTitleChanged), VANTO_SLOT(Wv, remove_DocumentTitleChanged),
          VANTO_SLOT(Wv, get_DocumentTitle), VANTO_SLOT(Wv, AddHostObjectToScript),
          VANTO_SLOT(Wv, RemoveHostObjectFromScript), VANTO_SLOT(Wv, OpenDevToolsWindow),
          VANTO_SLOT(Wv, add_ContainsFullScreenElementChanged), VANTO_SLOT(Wv, remove_ContainsFullScreenElementChanged),
          VANTO_SLOT(Wv, get_ContainsFullScreenElement), VANTO_SLOT(Wv, add_WebResourceRequested),
          VANTO_SLOT(Wv, remove_WebResourceRequested), VANTO_SLOT(Wv, AddWebResourceRequestedFilter),
          VANTO_SLOT(Wv, RemoveWebResourceRequestedFilter), VANTO_SLOT(Wv, add_WindowCloseRequested),
          VANTO_SLOT(Wv, remove_WindowCloseRequested)),
      VANTO_INTERFACE(ICoreWebView2Settings, VANTO_SLOT(Set, get_IsScriptEnabled), VANTO_SLOT(Set, put_IsScriptEnabled),
                      VANTO_SLOT(Set, get_IsWebMessageEnabled), VANTO_SLOT(Set, put_IsWebMessageEnabled),
                      VANTO_SLOT(Set, get_AreDefaultScriptDialogsEnabled),
                      VANTO_SLOT(Set, put_AreDefaultScriptDialogsEnabled), VANTO_SLOT(Set, get_IsStatusBarEnabled),
                      VANTO_SLOT(Set, put_IsStatusBarEnabled), VANTO_SLOT(Set, get_AreDevToolsEnabled),
                      VANTO_SLOT(Set, put_AreDevToolsEnabled), VANTO_SLOT(Set, get_AreDefaultContextMenusEnabled),
                      VANTO_SLOT(Set, put_AreDefaultContextMenusEnabled), VANTO_SLOT(Set, get_AreHostObjectsAllowed),
                      VANTO_SLOT(Set, put_AreHostObjectsAllowed), VANTO_SLOT(Set, get_IsZoomControlEnabled),
                      VANTO_SLOT(Set, put_IsZoomControlEnabled), VANTO_SLOT(Set, get_IsBuiltInErrorPageEnabled),
                      VANTO_SLOT(Set, put_IsBuiltInErrorPageEnabled)),
  };
}

// The web view's events of the first release: resources, messages, loading,
// process failures, new windows, scripts, navigations, and the deferral.
static std::vector<InterfaceLayout> event_interfaces() {
  // The order of accessors is not the same throughout. In the new window arguments put_NewWindow
  // (4) comes before get_NewWindow (5) and put_Handled (6) before get_Handled (7), whereas
  // put_Cancel follows get_Cancel in the navigation arguments. Putting such a pair into the usual
  // order in the declaration would make a read call the setter.
  return {
      VANTO_INTERFACE(ICoreWebView2WebResourceRequestedEventHandler,
                      VANTO_SLOT(ICoreWebView2WebResourceRequestedEventHandler, Invoke)),
      VANTO_INTERFACE(ICoreWebView2WebResourceRequestedEventArgs, VANTO_SLOT(RArgs, get_Request),
                      VANTO_SLOT(RArgs, get_Response), VANTO_SLOT(RArgs, put_Response), VANTO_SLOT(RArgs, GetDeferral),
                      VANTO_SLOT(RArgs, get_ResourceContext)),
      VANTO_INTERFACE(ICoreWebView2WebResourceRequest, VANTO_SLOT(Req, get_Uri), VANTO_SLOT(Req, put_Uri),
                      VANTO_SLOT(Req, get_Method), VANTO_SLOT(Req, put_Method), VANTO_SLOT(Req, get_Content),
                      VANTO_SLOT(Req, put_Content), VANTO_SLOT(Req, get_Headers)),
      VANTO_INTERFACE(ICoreWebView2WebResourceResponse, VANTO_SLOT(Res, get_Content), VANTO_SLOT(Res, put_Content),
                      VANTO_SLOT(Res, get_Headers), VANTO_SLOT(Res, get_StatusCode), VANTO_SLOT(Res, put_StatusCode),
                      VANTO_SLOT(Res, get_ReasonPhrase), VANTO_SLOT(Res, put_ReasonPhrase)),
      VANTO_INTERFACE(ICoreWebView2WebMessageReceivedEventHandler,
                      VANTO_SLOT(ICoreWebView2WebMessageReceivedEventHandler, Invoke)),
      VANTO_INTERFACE(ICoreWebView2WebMessageReceivedEventArgs, VANTO_SLOT(MArgs, get_Source),
                      VANTO_SLOT(MArgs, get_WebMessageAsJson), VANTO_SLOT(MArgs, TryGetWebMessageAsString)),
      VANTO_INTERFACE(ICoreWebView2ContentLoadingEventHandler,
                      VANTO_SLOT(ICoreWebView2ContentLoadingEventHandler, Invoke)),
      VANTO_INTERFACE(ICoreWebView2ProcessFailedEventHandler, VANTO_SLOT(ICoreWebView2ProcessFailedEventHandler, Invoke)),
      VANTO_INTERFACE(ICoreWebView2ProcessFailedEventArgs,
                      VANTO_SLOT(ICoreWebView2ProcessFailedEventArgs, get_ProcessFailedKind)),
      VANTO_INTERFACE(ICoreWebView2NewWindowRequestedEventHandler,
                      VANTO_SLOT(ICoreWebView2NewWindowRequestedEventHandler, Invoke)),
      VANTO_INTERFACE(ICoreWebView2NewWindowRequestedEventArgs, VANTO_SLOT(NArgs, get_Uri), VANTO_SLOT(NArgs, put_NewWindow),
                      VANTO_SLOT(NArgs, get_NewWindow), VANTO_SLOT(NArgs, put_Handled), VANTO_SLOT(NArgs, get_Handled),
                      VANTO_SLOT(NArgs, get_IsUserInitiated), VANTO_SLOT(NArgs, GetDeferral),
                      VANTO_SLOT(NArgs, get_WindowFeatures)),
      VANTO_INTERFACE(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                      VANTO_SLOT(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, Invoke)),
      VANTO_INTERFACE(ICoreWebView2ExecuteScriptCompletedHandler,
                      VANTO_SLOT(ICoreWebView2ExecuteScriptCompletedHandler, Invoke)),
      VANTO_INTERFACE(ICoreWebView2NavigationStartingEventHandler,
                      VANTO_SLOT(ICoreWebView2NavigationStartingEventHandler, Invoke)),
      VANTO_INTERFACE(ICoreWebView2NavigationStartingEventArgs, VANTO_SLOT(SArgs, get_Uri),
                      VANTO_SLOT(SArgs, get_IsUserInitiated), VANTO_SLOT(SArgs, get_IsRedirected),
                      VANTO_SLOT(SArgs, get_RequestHeaders), VANTO_SLOT(SArgs, get_Cancel),
                      VANTO_SLOT(SArgs, put_Cancel), VANTO_SLOT(SArgs, get_NavigationId)),
      VANTO_INTERFACE(ICoreWebView2NavigationCompletedEventHandler,
                      VANTO_SLOT(ICoreWebView2NavigationCompletedEventHandler, Invoke)),
      VANTO_INTERFACE(ICoreWebView2NavigationCompletedEventArgs, VANTO_SLOT(CArgs, get_IsSuccess),
                      VANTO_SLOT(CArgs, get_WebErrorStatus), VANTO_SLOT(CArgs, get_NavigationId)),
      VANTO_INTERFACE(ICoreWebView2Deferral, VANTO_SLOT(ICoreWebView2Deferral, Complete)),
  };
}

// Permission requests, the window features and the requesting frame, the later
// versions of a new window's arguments, and a page closing its window or
// changing its title.
static std::vector<InterfaceLayout> window_interfaces() {
  // Each later version goes on where the one before it ends. The permission arguments fill slots 3
  // to 8, their second version adds 9 and 10 and the third 11 and 12. The new window arguments end
  // at 10, so get_Name is 11 and get_OriginalSourceFrameInfo 12; their first version is listed in
  // event_interfaces.
  return {
      VANTO_INTERFACE(ICoreWebView2PermissionRequestedEventHandler,
                      VANTO_SLOT(ICoreWebView2PermissionRequestedEventHandler, Invoke)),
      VANTO_INTERFACE(ICoreWebView2PermissionRequestedEventArgs, VANTO_SLOT(PArgs, get_Uri),
                      VANTO_SLOT(PArgs, get_PermissionKind), VANTO_SLOT(PArgs, get_IsUserInitiated),
                      VANTO_SLOT(PArgs, get_State), VANTO_SLOT(PArgs, put_State), VANTO_SLOT(PArgs, GetDeferral)),
      VANTO_EXTENDS(ICoreWebView2PermissionRequestedEventArgs2, ICoreWebView2PermissionRequestedEventArgs, VANTO_SLOT(PArgs2, get_Handled),
                    VANTO_SLOT(PArgs2, put_Handled)),
      VANTO_EXTENDS(ICoreWebView2PermissionRequestedEventArgs3, ICoreWebView2PermissionRequestedEventArgs2, VANTO_SLOT(PArgs3, get_SavesInProfile),
                    VANTO_SLOT(PArgs3, put_SavesInProfile)),
      VANTO_INTERFACE(ICoreWebView2WindowFeatures, VANTO_SLOT(Feat, get_HasPosition), VANTO_SLOT(Feat, get_HasSize),
                      VANTO_SLOT(Feat, get_Left), VANTO_SLOT(Feat, get_Top), VANTO_SLOT(Feat, get_Height),
                      VANTO_SLOT(Feat, get_Width), VANTO_SLOT(Feat, get_ShouldDisplayMenuBar),
                      VANTO_SLOT(Feat, get_ShouldDisplayStatus), VANTO_SLOT(Feat, get_ShouldDisplayToolbar),
                      VANTO_SLOT(Feat, get_ShouldDisplayScrollBars)),
      VANTO_INTERFACE(ICoreWebView2FrameInfo, VANTO_SLOT(ICoreWebView2FrameInfo, get_Name),
                      VANTO_SLOT(ICoreWebView2FrameInfo, get_Source)),
      VANTO_EXTENDS(ICoreWebView2NewWindowRequestedEventArgs2, ICoreWebView2NewWindowRequestedEventArgs,
                    VANTO_SLOT(NArgs2, get_Name)),
      VANTO_EXTENDS(ICoreWebView2NewWindowRequestedEventArgs3, ICoreWebView2NewWindowRequestedEventArgs2,
                    VANTO_SLOT(NArgs3, get_OriginalSourceFrameInfo)),
      VANTO_INTERFACE(ICoreWebView2WindowCloseRequestedEventHandler,
                      VANTO_SLOT(ICoreWebView2WindowCloseRequestedEventHandler, Invoke)),
      VANTO_INTERFACE(ICoreWebView2DocumentTitleChangedEventHandler,
                      VANTO_SLOT(ICoreWebView2DocumentTitleChangedEventHandler, Invoke)),
  };
}

// The versioned web view up to the default download dialog, and downloads.
static std::vector<InterfaceLayout> download_interfaces() {
  // The versions form one unbroken chain, so a method missing from an early one shifts all those
  // after it. By these lists ICoreWebView2_2 starts at slot 61, _3 at 68, _4 at 73, _5 at 77, _6
  // at 79, _7 at 80, _8 at 81 and _9 at 88. That is why versions with a single method are declared
  // and listed too.
  return {
      VANTO_EXTENDS(ICoreWebView2_2, ICoreWebView2, VANTO_SLOT(W2, add_WebResourceResponseReceived),
                    VANTO_SLOT(W2, remove_WebResourceResponseReceived), VANTO_SLOT(W2, NavigateWithWebResourceRequest),
                    VANTO_SLOT(W2, add_DOMContentLoaded), VANTO_SLOT(W2, remove_DOMContentLoaded),
                    VANTO_SLOT(W2, get_CookieManager), VANTO_SLOT(W2, get_Environment)),
      VANTO_EXTENDS(ICoreWebView2_3, ICoreWebView2_2, VANTO_SLOT(W3, TrySuspend), VANTO_SLOT(W3, Resume),
                    VANTO_SLOT(W3, get_IsSuspended), VANTO_SLOT(W3, SetVirtualHostNameToFolderMapping),
                    VANTO_SLOT(W3, ClearVirtualHostNameToFolderMapping)),
      VANTO_EXTENDS(ICoreWebView2_4, ICoreWebView2_3, VANTO_SLOT(W4, add_FrameCreated), VANTO_SLOT(W4, remove_FrameCreated),
                    VANTO_SLOT(W4, add_DownloadStarting), VANTO_SLOT(W4, remove_DownloadStarting)),
      VANTO_EXTENDS(ICoreWebView2_5, ICoreWebView2_4, VANTO_SLOT(W5, add_ClientCertificateRequested),
                    VANTO_SLOT(W5, remove_ClientCertificateRequested)),
      VANTO_EXTENDS(ICoreWebView2_6, ICoreWebView2_5, VANTO_SLOT(W6, OpenTaskManagerWindow)),
      VANTO_EXTENDS(ICoreWebView2_7, ICoreWebView2_6, VANTO_SLOT(W7, PrintToPdf)),
      VANTO_EXTENDS(ICoreWebView2_8, ICoreWebView2_7, VANTO_SLOT(W8, add_IsMutedChanged), VANTO_SLOT(W8, remove_IsMutedChanged),
                    VANTO_SLOT(W8, get_IsMuted), VANTO_SLOT(W8, put_IsMuted),
                    VANTO_SLOT(W8, add_IsDocumentPlayingAudioChanged),
                    VANTO_SLOT(W8, remove_IsDocumentPlayingAudioChanged), VANTO_SLOT(W8, get_IsDocumentPlayingAudio)),
      VANTO_EXTENDS(ICoreWebView2_9, ICoreWebView2_8, VANTO_SLOT(W9, add_IsDefaultDownloadDialogOpenChanged),
                    VANTO_SLOT(W9, remove_IsDefaultDownloadDialogOpenChanged),
                    VANTO_SLOT(W9, get_IsDefaultDownloadDialogOpen), VANTO_SLOT(W9, OpenDefaultDownloadDialog),
                    VANTO_SLOT(W9, CloseDefaultDownloadDialog),
                    VANTO_SLOT(W9, get_DefaultDownloadDialogCornerAlignment),
                    VANTO_SLOT(W9, put_DefaultDownloadDialogCornerAlignment),
                    VANTO_SLOT(W9, get_DefaultDownloadDialogMargin), VANTO_SLOT(W9, put_DefaultDownloadDialogMargin)),
      VANTO_INTERFACE(ICoreWebView2DownloadStartingEventHandler,
                      VANTO_SLOT(ICoreWebView2DownloadStartingEventHandler, Invoke)),
      VANTO_INTERFACE(ICoreWebView2DownloadStartingEventArgs, VANTO_SLOT(DArgs, get_DownloadOperation),
                      VANTO_SLOT(DArgs, get_Cancel), VANTO_SLOT(DArgs, put_Cancel),
                      VANTO_SLOT(DArgs, get_ResultFilePath), VANTO_SLOT(DArgs, put_ResultFilePath),
                      VANTO_SLOT(DArgs, get_Handled), VANTO_SLOT(DArgs, put_Handled), VANTO_SLOT(DArgs, GetDeferral)),
      VANTO_INTERFACE(ICoreWebView2DownloadOperation, VANTO_SLOT(Op, add_BytesReceivedChanged),
                      VANTO_SLOT(Op, remove_BytesReceivedChanged), VANTO_SLOT(Op, add_EstimatedEndTimeChanged),
                      VANTO_SLOT(Op, remove_EstimatedEndTimeChanged), VANTO_SLOT(Op, add_StateChanged),
                      VANTO_SLOT(Op, remove_StateChanged), VANTO_SLOT(Op, get_Uri),
                      VANTO_SLOT(Op, get_ContentDisposition), VANTO_SLOT(Op, get_MimeType),
                      VANTO_SLOT(Op, get_TotalBytesToReceive), VANTO_SLOT(Op, get_BytesReceived),
                      VANTO_SLOT(Op, get_EstimatedEndTime), VANTO_SLOT(Op, get_ResultFilePath),
                      VANTO_SLOT(Op, get_State), VANTO_SLOT(Op, get_InterruptReason), VANTO_SLOT(Op, Cancel),
                      VANTO_SLOT(Op, Pause), VANTO_SLOT(Op, Resume), VANTO_SLOT(Op, get_CanResume)),
      VANTO_INTERFACE(ICoreWebView2BytesReceivedChangedEventHandler,
                      VANTO_SLOT(ICoreWebView2BytesReceivedChangedEventHandler, Invoke)),
      VANTO_INTERFACE(ICoreWebView2EstimatedEndTimeChangedEventHandler,
                      VANTO_SLOT(ICoreWebView2EstimatedEndTimeChangedEventHandler, Invoke)),
      VANTO_INTERFACE(ICoreWebView2StateChangedEventHandler, VANTO_SLOT(ICoreWebView2StateChangedEventHandler, Invoke)),
      VANTO_INTERFACE(ICoreWebView2IsDefaultDownloadDialogOpenChangedEventHandler,
                      VANTO_SLOT(ICoreWebView2IsDefaultDownloadDialogOpenChangedEventHandler, Invoke)),
  };
}

// Builds the list anew on each call and gives it to the caller, with no state kept in between. A
// slot of -1 in it marks a method that slot_of could not place.
std::vector<InterfaceLayout> declared_interfaces() {
  std::vector<InterfaceLayout> all;
  // A new group has to be added here to be reported. In this order an interface's base comes
  // before the interface itself, for instance ICoreWebView2 from the second group before
  // ICoreWebView2_2 from the last; IUnknown alone is named as a base without an entry.
  for (auto group :
       {creation_interfaces, webview_interfaces, event_interfaces, window_interfaces, download_interfaces}) {
    // The vector returned by group() lives until the loop ends and belongs to no one else, so its
    // entries can be moved out rather than copied with their slot lists.
    for (auto& layout : group()) all.push_back(std::move(layout));
  }
  return all;
}

}  // namespace shell::win32
