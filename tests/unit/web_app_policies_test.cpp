// What the client decides around the web application, as tables: the
// offline page, new windows, download names and naming, permissions, the
// context menu.
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "web_app/context_menu.hpp"
#include "web_app/downloads.hpp"
#include "web_app/new_windows.hpp"
#include "web_app/offline_page.hpp"
#include "serving/pages.hpp"
#include "web_app/permissions.hpp"

namespace shell {
namespace {

// The tables below compare against this one origin: scheme http, host localhost, port 3001. The
// parse result is dereferenced unchecked, so the literal has to stay an address that parse_url
// accepts.
Url web_app() { return *parse_url("http://localhost:3001/"); }

// Three conditions have to hold together: the failure is one of the network kinds, the load is top
// level, and the address has the web application's origin. The rows vary them against a passing
// case. Only the origin counts, so a path, query or fragment makes no difference and an upper-case
// host still matches, while another port, scheme or spelling of the host does not.
TEST(OfflinePage, OnlyNetworkFailuresOfTopLevelLoadsOfTheWebApplication) {
  struct Case {
    LoadFailure failure;
    bool top_level;
    const char* uri;
    bool shown;
  } cases[] = {
      {LoadFailure::refused, true, "http://localhost:3001/", true},
      {LoadFailure::reset, true, "http://localhost:3001/chat/7?x=1#y", true},
      {LoadFailure::timed_out, true, "http://LOCALHOST:3001/", true},
      {LoadFailure::unreachable, true, "http://localhost:3001/", true},
      {LoadFailure::name_not_resolved, true, "http://localhost:3001/", true},
      {LoadFailure::tls, true, "http://localhost:3001/", true},
      // An error status is the web application's own page.
      {LoadFailure::http_status, true, "http://localhost:3001/", false},
      {LoadFailure::cancelled, true, "http://localhost:3001/", false},
      {LoadFailure::interrupted, true, "http://localhost:3001/file.zip", false},
      {LoadFailure::other, true, "http://localhost:3001/", false},
      // Frames, and loads of other origins (a sign-in on another site).
      {LoadFailure::refused, false, "http://localhost:3001/", false},
      {LoadFailure::refused, true, "http://localhost:3002/", false},
      {LoadFailure::refused, true, "https://localhost:3001/", false},
      {LoadFailure::refused, true, "http://127.0.0.1:3001/", false},
      {LoadFailure::name_not_resolved, true, "https://login.example.com/", false},
      // Addresses without an origin never match one another.
      {LoadFailure::refused, true, "data:text/html,x", false},
      {LoadFailure::refused, true, "not an address", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shows_offline_page(c.failure, c.top_level, c.uri, web_app()), c.shown)
        << c.uri << " failure " << static_cast<int>(c.failure) << " top " << c.top_level;
  }
  // Here the web application's own address has no origin either. Comparing origins by their
  // serialized text would make the two equal, as both would read "null", so this pins that two
  // addresses without an origin count as different even when their schemes agree.
  Url opaque = *parse_url("x-app:whatever");
  EXPECT_FALSE(shows_offline_page(LoadFailure::refused, true, "x-app:other", opaque));
}

TEST(OfflinePage, RetriesDoubleFromOneSecondToThirty) {
  // The delay is two to the power of the attempt, in seconds, and attempts count from zero.
  // Attempt 4 gives 16; attempt 5 would give 32 and is held at 30, as is every later one in the
  // table.
  const long expected[] = {1, 2, 4, 8, 16, 30, 30, 30};
  for (unsigned attempt = 0; attempt < std::size(expected); ++attempt) {
    EXPECT_EQ(retry_delay(attempt).count(), expected[attempt]) << attempt;
  }
  // Large attempts have to reach the limit without computing the power first: two to the 31st does
  // not fit a signed 32-bit integer, and the largest unsigned value is far beyond any valid shift
  // width. A client left offline for long keeps counting up, so the limit must hold for any count.
  EXPECT_EQ(retry_delay(31), kLongestRetryDelay);
  EXPECT_EQ(retry_delay(~0u), kLongestRetryDelay);
}

TEST(OfflinePage, EachFailureCountsDownLongerUntilTheWebApplicationAnswers) {
  const AssetOrigin kOrigin{"http", "vanto.localhost"};
  // Cuts the seconds out of an offline page address; the 7 is the length of "&retry=". It relies
  // on the parameter order address, retry, name. The failed address comes first but is
  // percent-encoded, so an ampersand inside it cannot be mistaken for the start of the retry
  // parameter.
  auto delay = [](const std::string& page) {
    const std::size_t from = page.find("&retry=") + 7;
    return page.substr(from, page.find("&name=") - from);
  };
  // One object serves the whole test, because the count of failures it carries from call to call
  // is what is tested. The order of the calls below therefore matters.
  OfflineRetries retries;
  std::vector<std::string> seen;
  // Each call stands for one more failed load and moves the count on, so asking for the next page
  // is not a mere query. Seven calls use attempts 0 to 6.
  for (int i = 0; i < 7; ++i) seen.push_back(delay(retries.next_page(kOrigin, "http://localhost:3001/", "n")));
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "4", "8", "16", "30", "30"}));
  // The eighth failure. Comparing the whole address shows that next_page builds the same one as
  // offline_page_address does with the longest delay, not just the same number of seconds.
  EXPECT_EQ(retries.next_page(kOrigin, "http://localhost:3001/", "n"),
            offline_page_address(kOrigin, "http://localhost:3001/", kLongestRetryDelay, "n"));
  // The offline page itself coming up is no answer; any other document is.
  EXPECT_TRUE(retries.committed(kOrigin, offline_page_address(kOrigin, "http://localhost:3001/", kLongestRetryDelay, "n")));
  // The offline page is itself a document that loads successfully. If its arrival reset the count,
  // each retry would start at one second again and the delay would never grow; so after it the
  // delay is still 30.
  EXPECT_EQ(delay(retries.next_page(kOrigin, "http://localhost:3001/", "n")), "30");
  // The false result says that the document is not the offline page, and the same call clears the
  // count. The next failure then starts over at one second.
  EXPECT_FALSE(retries.committed(kOrigin, "http://localhost:3001/"));
  EXPECT_EQ(delay(retries.next_page(kOrigin, "http://localhost:3001/", "n")), "1");
}

// The address is judged by its parts: scheme and host without regard to case, the port, and the
// path exactly. Query and fragment are ignored, which is why the row with the page's path inside
// the query of index.html is false; a search through the whole text would have matched it. An
// empty address is simply not the offline page.
TEST(OfflinePage, WhichDocumentIsTheOfflinePage) {
  const AssetOrigin kOrigin{"http", "vanto.localhost"};
  struct Case {
    const char* address;
    bool offline;
  };
  const Case cases[] = {
      {"http://vanto.localhost/__shell/offline.html", true},
      {"http://vanto.localhost/__shell/offline.html?address=x&retry=1&name=n", true},
      {"HTTP://Vanto.Localhost/__shell/offline.html#top", true},
      {"http://vanto.localhost/__shell/offline.htmlx", false},
      {"http://vanto.localhost/__shell/offline.html/x", false},
      {"http://vanto.localhost/__shell/process-failed.html", false},
      {"http://vanto.localhost/index.html?/__shell/offline.html", false},
      {"http://localhost:3001/__shell/offline.html", false},  // the web application's own path
      {"http://vanto.localhost:8080/__shell/offline.html", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_offline_page(kOrigin, c.address), c.offline) << c.address;
}

// Both texts are percent-encoded byte by byte, leaving only unreserved characters as they are. A
// space becomes %20 and not a plus sign, and a real plus becomes %2B, so the page can decode
// either without ambiguity. The two bytes of the accented letter in the third row become %C3%A9.
// Empty texts still leave their parameters in place, so the layout is the same for every input.
TEST(OfflinePage, ItsAddressCarriesTheFailedAddressTheDelayAndTheName) {
  const AssetOrigin kOrigin{"http", "vanto.localhost"};
  struct Case {
    std::string_view failed;
    unsigned delay;
    std::string_view name;
    std::string_view expected;
  };
  const Case cases[] = {
      {"http://localhost:3001/", 1, "VANTO AI",
       "http://vanto.localhost/__shell/offline.html?address=http%3A%2F%2Flocalhost%3A3001%2F&retry=1&name=VANTO%20AI"},
      // Query texts of the failed address cannot end the parameter or add one.
      {"http://localhost:3001/a?b=c&retry=0#x", 30, "x",
       "http://vanto.localhost/__shell/offline.html?address=http%3A%2F%2Flocalhost%3A3001%2Fa%3Fb%3Dc%26retry%3D0%23x"
       "&retry=30&name=x"},
      // Unreserved characters stay; bytes of other characters are encoded one by one.
      {"-._~", 2, "Caf\xC3\xA9+", "http://vanto.localhost/__shell/offline.html?address=-._~&retry=2&name=Caf%C3%A9%2B"},
      {"", 4, "", "http://vanto.localhost/__shell/offline.html?address=&retry=4&name="},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(offline_page_address(kOrigin, c.failed, std::chrono::seconds{c.delay}, c.name), c.expected) << c.failed;
  }
  // Ties the address to the pages that are served: with the serialized origin cut off its front,
  // the rest, query included, has to be a path that shell_page knows. Without this, a renamed page
  // could pass the table above and still not be found when it is needed.
  EXPECT_TRUE(shell_page(offline_page_address(kOrigin, "http://localhost:3001/", std::chrono::seconds{1}, "n")
                             .substr(kOrigin.serialize().size()))
                  .has_value());
}

// What is handed on is the parsed address written out again, not the text as requested.
// Surrounding blanks and line ends are dropped, the host is lower-cased, the default port 443
// disappears and a space in the path becomes %20. A space in the host makes the address invalid,
// so nothing is opened for it.
TEST(NewWindows, OnlyWebAndMailAddressesGoToTheBrowser) {
  struct Case {
    const char* requested;
    const char* opened;  // nullptr: ignored
  } cases[] = {
      {"https://example.com/docs?q=1#top", "https://example.com/docs?q=1#top"},
      {"http://EXAMPLE.com", "http://example.com/"},
      {"  https://example.com/a b\n", "https://example.com/a%20b"},
      {"mailto:team@vanto.ai?subject=Hi", "mailto:team@vanto.ai?subject=Hi"},
      {"HTTPS://example.com:443/", "https://example.com/"},
      {"file:///etc/passwd", nullptr},
      {"javascript:alert(1)", nullptr},
      {"data:text/html,<b>x</b>", nullptr},
      {"vanto://open", nullptr},
      {"ms-settings:privacy", nullptr},
      {"about:blank", nullptr},
      {"app://localhost/index.html", nullptr},
      {"blob:http://localhost:3001/1234", nullptr},
      {"/relative/path", nullptr},
      {"", nullptr},
      {"http://", nullptr},
      {"https://exa mple.com/", nullptr},
  };
  for (const Case& c : cases) {
    std::optional<std::string> got = browser_address(c.requested, Initiator::user);
    if (c.opened == nullptr) {
      EXPECT_FALSE(got) << c.requested << " -> " << got.value_or("");
    } else {
      // The substitute text turns a missing address into an ordinary failed comparison with a
      // readable message, where dereferencing an empty optional would be undefined.
      EXPECT_EQ(got.value_or("(ignored)"), c.opened) << c.requested;
    }
    // A script on its own opens nothing, whatever the address.
    EXPECT_FALSE(browser_address(c.requested, Initiator::script)) << c.requested;
  }
}

// In a request, the second text is the address of the opening page, the first flag tells whether
// the new window keeps its opener, and the second whether it is a popup. For another origin both
// flags are needed to stay in the client: the sign-in address with true and true gets a client
// window, with either one false it goes to the browser.
TEST(NewWindow, TheClientsWindowTheBrowserOrNothing) {
  using Place = NewWindowAnswer::Place;
  constexpr Initiator U = Initiator::user;
  constexpr Initiator S = Initiator::script;
  // The openers are pages with paths, not bare origins, so the rows also show that an opener is
  // judged by its origin. The second one stands for a page of another site shown in a client
  // window.
  const char* app = "http://localhost:3001/tree";
  const char* idp = "https://idp.example/authorize";
  struct Case {
    const char* what;
    NewWindowRequest request;
    Place place;
    const char* address;
  } cases[] = {
      // The web application's own pages, whatever the window asks.
      {"a same-origin target=_blank link",
       {"http://localhost:3001/notebooks/a.ipynb", app, false, false, U},
       Place::client_window,
       "http://localhost:3001/notebooks/a.ipynb"},
      {"a same-origin window.open",
       {"http://localhost:3001/x", app, true, false, U},
       Place::client_window,
       "http://localhost:3001/x"},
      {"a same-origin popup",
       {"http://LOCALHOST:3001/x", app, true, true, U},
       Place::client_window,
       "http://localhost:3001/x"},
      {"same host, another port: another origin",
       {"http://localhost:3002/x", app, false, false, U},
       Place::browser,
       "http://localhost:3002/x"},
      {"the app's page opened from another origin's page",
       {"http://localhost:3001/x", idp, false, false, U},
       Place::client_window,
       "http://localhost:3001/x"},
      // An empty window its opener fills.
      {"window.open()", {"", app, true, false, U}, Place::client_window, "about:blank"},
      {"window.open('about:blank')", {"about:blank", app, true, true, U}, Place::client_window, "about:blank"},
      {"an empty window from another origin's page", {"", idp, true, false, U}, Place::client_window, "about:blank"},
      {"an empty window without an opener: nobody fills it", {"", app, false, false, U}, Place::nothing, ""},
      {"an empty window from the shell's own page",
       {"", "app://localhost/index.html", true, false, U},
       Place::nothing,
       ""},
      // Other origins.
      {"a sign-in popup keeping its opener", {idp, app, true, true, U}, Place::client_window, idp},
      {"a popup without an opener", {idp, app, false, true, U}, Place::browser, idp},
      {"a window.open without features (a tab)", {idp, app, true, false, U}, Place::browser, idp},
      {"a target=_blank link",
       {"https://docs.example/a b", app, false, false, U},
       Place::browser,
       "https://docs.example/a%20b"},
      {"an international name, in its xn-- form",
       {"https://bücher.example/", app, false, false, U},
       Place::browser,
       "https://xn--bcher-kva.example/"},
      {"a popup opened by the shell's own page", {idp, "app://localhost/", true, true, U}, Place::browser, idp},
      // Not on the web.
      {"mailto", {"mailto:team@vanto.ai", app, false, false, U}, Place::browser, "mailto:team@vanto.ai"},
      {"mailto in a popup", {"mailto:team@vanto.ai", app, true, true, U}, Place::browser, "mailto:team@vanto.ai"},
      {"file", {"file:///etc/passwd", app, true, true, U}, Place::nothing, ""},
      {"javascript", {"javascript:alert(1)", app, true, true, U}, Place::nothing, ""},
      {"data", {"data:text/html,x", app, true, true, U}, Place::nothing, ""},
      {"the shell's scheme", {"app://localhost/index.html", app, true, true, U}, Place::nothing, ""},
      {"no address that parses", {"http://", app, true, true, U}, Place::nothing, ""},
      // No user action: nothing at all.
      {"a script's same-origin window", {"http://localhost:3001/x", app, true, false, S}, Place::nothing, ""},
      {"a script's empty window", {"", app, true, false, S}, Place::nothing, ""},
      {"a script's sign-in popup", {idp, app, true, true, S}, Place::nothing, ""},
      {"a script's link to another origin", {idp, app, false, false, S}, Place::nothing, ""},
  };
  const std::optional<Url> app_url = web_app();
  for (const Case& c : cases) {
    // The zero is the number of client windows already open. It keeps the bound out of play, so
    // each row is decided by its request alone.
    const NewWindowAnswer got = new_window(c.request, app_url, 0);
    EXPECT_EQ(got.place, c.place) << c.what;
    EXPECT_EQ(got.address, c.address) << c.what;
    EXPECT_FALSE(got.said) << c.what << ": only a drop for too many windows is said";
  }
  // Without a web application, only popups keeping their opener and empty
  // windows stay in the client.
  EXPECT_EQ(new_window({"http://localhost:3001/x", app, false, false, U}, std::nullopt, 0).place, Place::browser);
  // With no web application there is no origin to match, so the address that was the application's
  // own above now goes to the browser. The popup rule does not depend on that origin and gives the
  // same answer as before.
  EXPECT_EQ(new_window({idp, app, true, true, U}, std::nullopt, 0).place, Place::client_window);
}

// The last argument counts the windows that exist before this one. With one fewer than the bound
// there is room for a last window; at the bound itself the next is dropped, so the bound is the
// largest number that can be open at once.
TEST(NewWindow, ABoundOnTheClientsWindowsNotOnTheBrowser) {
  using Place = NewWindowAnswer::Place;
  const std::optional<Url> app = web_app();
  const NewWindowRequest own{"http://localhost:3001/x", "http://localhost:3001/", false, false, Initiator::user};
  const NewWindowRequest other{"https://example.com/", "http://localhost:3001/", false, false, Initiator::user};
  const NewWindowRequest empty{"", "http://localhost:3001/", true, false, Initiator::user};
  EXPECT_EQ(new_window(own, app, kMostNewWindows - 1).place, Place::client_window);
  // These two are the requests that would otherwise get a client window, one by its address and
  // one by being empty. The whole answer is compared: no place, no address, and the flag that the
  // drop is to be said.
  for (const NewWindowRequest& r : {own, empty}) {
    const NewWindowAnswer full = new_window(r, app, kMostNewWindows);
    EXPECT_EQ(full, (NewWindowAnswer{Place::nothing, "", true})) << r.address;
  }
  EXPECT_EQ(new_window(other, app, kMostNewWindows).place, Place::browser) << "the browser has no bound of ours";
  // The initiator has to be looked at before the count. In the other order a script opening
  // windows in a loop could make the client show a message for each one.
  EXPECT_FALSE(new_window({"", "http://localhost:3001/", true, false, Initiator::script}, app, kMostNewWindows).said)
      << "what no user action asked for is dropped quietly";
}

// The primary button needs ctrl or shift, the middle button needs neither, and the secondary
// button does not count even with ctrl. Modifiers held without any button are no click, so the
// last row stays false.
TEST(NewWindow, MiddleCtrlOrShiftClicksOpenANewWindow) {
  struct Case {
    ClickButton button;
    bool ctrl;
    bool shift;
    bool opens;
  } cases[] = {
      {ClickButton::primary, false, false, false},  {ClickButton::primary, true, false, true},
      {ClickButton::primary, false, true, true},    {ClickButton::middle, false, false, true},
      {ClickButton::middle, true, true, true},      {ClickButton::secondary, false, false, false},
      {ClickButton::secondary, true, false, false}, {ClickButton::none, true, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(click_opens_new_window(c.button, c.ctrl, c.shift), c.opens)
        << static_cast<int>(c.button) << c.ctrl << c.shift;
  }
}

// Both conditions are needed. A window counts as having shown nothing when its address is empty or
// about:blank; once a page has been shown there, emptying the window would take that page from the
// user. The main window is not opened by a page, so it is kept even while it is still blank.
TEST(NewWindow, ADownloadEmptiesOnlyAPageWindowThatShowedNothing) {
  struct Case {
    bool opened_by_page;
    std::string shown;
    bool empties;
  } cases[] = {
      {true, "", true},                                     // a link to a file with target=_blank
      {true, "about:blank", true},                          // window.open() the opener then sent to a file
      {true, "http://localhost:3001/files", false},         // its page offers the file
      {true, "https://signin.example/", false},             // another origin's page
      {true, "http://desktop.vanto.ai.localhost/", false},  // a page of the shell's
      {false, "", false},                                   // the main window, before its first page
      {false, "about:blank", false},
      {false, "http://localhost:3001/", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(download_empties_window(c.opened_by_page, c.shown), c.empties) << c.opened_by_page << " " << c.shown;
  }
}

// A suggested name is reduced in steps: the part after the last slash or backslash, without
// control characters, leading dots, outer blanks or a trailing dot. So "../../.bashrc" becomes
// ".bashrc" and then "bashrc", and "dir/" leaves nothing and falls back to "download". Characters
// that Windows forbids become one underscore each. Its device names get an underscore in front,
// but only when the whole part before the extension matches: "nul.txt" changes, "console.log" does
// not.
TEST(Downloads, NamesArePlainFileNames) {
  struct Case {
    // Names are UTF-8 bytes; an invalid byte is replaced by the three bytes of U+FFFD. The
    // literals with an umlaut are split in two because a hex escape takes in every hex digit that
    // follows, and the "be" of "ber" would be read as part of it.
    std::string suggested;
    std::string name;
  } cases[] = {
      {"chat-export.json", "chat-export.json"},
      {"../../.bashrc", "bashrc"},
      {"/etc/passwd", "passwd"},
      {"C:\\Windows\\system32\\evil.dll", "evil.dll"},
      {"dir/", "download"},
      {".hidden", "hidden"},
      {"...", "download"},
      {"", "download"},
      {"  spaced name.txt  ", "spaced name.txt"},
      {"trailing.", "trailing"},
      {"bell\a\tand\nnewline\x7f.txt", "bellandnewline.txt"},
      {"what?<is>:this|\"*.png", "what__is__this___.png"},
      {"CON", "_CON"},
      {"nul.txt", "_nul.txt"},
      {"com1.log", "_com1.log"},
      {"console.log", "console.log"},
      {"Bild \xC3\xBC" "ber.png", "Bild \xC3\xBC" "ber.png"},
      {"bad\xFFutf8.txt", "bad\xEF\xBF\xBDutf8.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(download_file_name(c.suggested), c.name) << c.suggested;
}

TEST(Downloads, LongNamesKeepTheirExtensionAndWholeCharacters) {
  std::string long_stem(300, 'a');
  std::string name = download_file_name(long_stem + ".pdf");
  // The limit counts bytes, extension included: of the 300 letters, four bytes' worth give way to
  // ".pdf" on top of what exceeds the limit.
  EXPECT_EQ(name.size(), kLongestDownloadName);
  EXPECT_EQ(name, std::string(kLongestDownloadName - 4, 'a') + ".pdf");

  // Two-byte characters: never cut in the middle of one.
  std::string umlauts;
  // 150 characters of two bytes each make 300 bytes, again more than fits.
  for (int i = 0; i < 150; ++i) umlauts += "\xC3\xBC";
  name = download_file_name(umlauts + ".txt");
  EXPECT_LE(name.size(), kLongestDownloadName);
  EXPECT_EQ(name.substr(name.size() - 4), ".txt");
  std::string stem = name.substr(0, name.size() - 4);
  // An even length means that no character was split. Together with the next expectation this
  // needs an even kLongestDownloadName: with an odd one the stem would have to end a byte short of
  // the space left.
  EXPECT_EQ(stem.size() % 2, 0u);
  EXPECT_EQ(stem.size(), kLongestDownloadName - 4);

  // A very long "extension" is part of the name.
  name = download_file_name("x." + std::string(300, 'e'));
  // Keeping 300 letters as an extension would leave no room for the stem, so the name is cut at
  // its end like any other text. The "x." takes two bytes and the letters fill the rest.
  EXPECT_EQ(name, "x." + std::string(kLongestDownloadName - 2, 'e'));
}

// The same error can mean different things for different methods. EPERM from a hard link says that
// the file system cannot do it, so the next method is tried; from a rename it is a real refusal
// and the partial file stays. EINVAL is the other way round. EEXIST leads to another name with
// each method, which is what protects a file already there. When nothing helps, the result is to
// keep the partial file, so the downloaded data is not lost.
TEST(Downloads, AFinishedDownloadIsNamedByWhatTheFileSystemCanDoAndNeverDeleted) {
  using M = NamingMethod;
  using S = NamingStep;
  struct Case {
    M method;
    // An errno value, with 0 for success.
    int error;
    S step;
  };
  const Case cases[] = {
      {M::link, 0, S::named},
      {M::link, EEXIST, S::next_name},
      {M::link, EPERM, S::next_method},  // FAT and some network mounts: no hard links
      {M::link, EOPNOTSUPP, S::next_method},
      {M::link, ENOSYS, S::next_method},
      {M::link, EMLINK, S::next_method},
      {M::link, EACCES, S::keep_partial},
      {M::link, ENOSPC, S::keep_partial},
      {M::link, EINVAL, S::keep_partial},
      {M::rename_no_replace, 0, S::named},
      {M::rename_no_replace, EEXIST, S::next_name},
      {M::rename_no_replace, EINVAL, S::next_method},  // the file system does not know the flag
      {M::rename_no_replace, ENOSYS, S::next_method},
      {M::rename_no_replace, EPERM, S::keep_partial},
      {M::rename_no_replace, EACCES, S::keep_partial},
      {M::claim_then_rename, 0, S::named},
      {M::claim_then_rename, EEXIST, S::next_name},
      {M::claim_then_rename, EPERM, S::keep_partial},  // nothing is left to try
      {M::claim_then_rename, EINVAL, S::keep_partial},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(naming_step(c.method, c.error), c.step) << static_cast<int>(c.method) << " " << c.error;
  }
}

TEST(Downloads, NeverOverwrite) {
  // Number 0 means the name unchanged. Other numbers go before the last dot, so only ".gz" counts
  // as the extension of "archive.tar.gz"; a name without a dot gets its number at the end.
  EXPECT_EQ(numbered_name("report.pdf", 0), "report.pdf");
  EXPECT_EQ(numbered_name("report.pdf", 1), "report (1).pdf");
  EXPECT_EQ(numbered_name("archive.tar.gz", 2), "archive.tar (2).gz");
  EXPECT_EQ(numbered_name("README", 3), "README (3)");

  std::set<std::string> present;
  // The set is captured by reference, so assigning new contents to it below changes what this
  // answers.
  auto taken = [&](const std::string& n) { return present.count(n) != 0; };
  EXPECT_EQ(free_name("a.txt", taken), "a.txt");
  // The gap at 2 shows that the lowest free number is taken, not the one after the highest: the
  // plain name and 1 are present, 2 is free, and 3 is never reached.
  present = {"a.txt", "a (1).txt", "a (3).txt"};
  EXPECT_EQ(free_name("a.txt", taken), "a (2).txt");
  // With every name taken the search has to end and return nothing, so callers must be ready for
  // an empty result.
  EXPECT_FALSE(free_name("a.txt", [](const std::string&) { return true; }));
}

// The permissions are a set of bits judged as a whole: one unknown bit denies the request even
// beside the microphone, and an empty set is denied too, since there would be nothing to ask
// about. The origin has to match in scheme, host and port, so the loopback address is not the same
// as localhost. Neither an empty origin nor the text "null" matches.
TEST(Permissions, TheWebApplicationIsAskedOthersAreDenied) {
  struct Case {
    unsigned permissions;
    const char* origin;
    PermissionRule rule;
  } cases[] = {
      {kNotifications, "http://localhost:3001", PermissionRule::ask},
      {kMicrophone, "http://localhost:3001", PermissionRule::ask},
      {kCamera, "http://localhost:3001", PermissionRule::ask},
      {kMicrophone | kCamera, "http://localhost:3001", PermissionRule::ask},
      {kClipboardRead, "http://localhost:3001", PermissionRule::ask},
      {kLocation, "http://localhost:3001", PermissionRule::ask},
      {kOtherPermission, "http://localhost:3001", PermissionRule::deny},
      {kMicrophone | kOtherPermission, "http://localhost:3001", PermissionRule::deny},
      {0, "http://localhost:3001", PermissionRule::deny},
      {kMicrophone, "http://127.0.0.1:3001", PermissionRule::deny},
      {kMicrophone, "https://localhost:3001", PermissionRule::deny},
      {kNotifications, "http://evil.example", PermissionRule::deny},
      {kNotifications, "app://localhost", PermissionRule::deny},
      {kNotifications, "null", PermissionRule::deny},
      {kNotifications, "", PermissionRule::deny},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(permission_rule(c.permissions, c.origin, web_app()), c.rule) << c.origin << " " << c.permissions;
  }
}

// Two steps are checked in a row: the document's address is reduced to its serialized origin, then
// that text goes through the permission rule. Addresses without an origin, the empty one included,
// give "null", which the rule denies. The row with localhost as the first label of a longer host
// shows that hosts are compared whole and not by their beginning.
TEST(Permissions, TheTopLevelDocumentsOriginIsJudged) {
  struct Case {
    const char* top_document;
    const char* origin;
    PermissionRule rule;  // for the notifications
  } cases[] = {
      {"http://localhost:3001/chat/7?x#y", "http://localhost:3001", PermissionRule::ask},
      {"HTTP://LOCALHOST:3001", "http://localhost:3001", PermissionRule::ask},
      {"http://localhost.evil.example:3001/", "http://localhost.evil.example:3001", PermissionRule::deny},
      {"http://127.0.0.1:3001/", "http://127.0.0.1:3001", PermissionRule::deny},
      {"app://localhost/index.html", "null", PermissionRule::deny},  // the shell's own pages ask nothing
      {"about:blank", "null", PermissionRule::deny},
      {"data:text/html,x", "null", PermissionRule::deny},
      {"", "null", PermissionRule::deny},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(top_level_origin(c.top_document), c.origin) << c.top_document;
    EXPECT_EQ(permission_rule(kNotifications, top_level_origin(c.top_document), web_app()), c.rule) << c.top_document;
  }
}

// The order of the parts is fixed and does not follow the order of the bits in the call. Camera
// and microphone share one "use your", and the last part is joined with "and", the earlier ones
// with commas: notifications, microphone and location give three parts with one comma.
TEST(Permissions, TheQuestionNamesTheOriginAndWhatItAsks) {
  struct Case {
    unsigned permissions;
    const char* question;
  } cases[] = {
      {kNotifications, "Allow http://localhost:3001 to show notifications?"},
      {kMicrophone, "Allow http://localhost:3001 to use your microphone?"},
      {kCamera, "Allow http://localhost:3001 to use your camera?"},
      {kMicrophone | kCamera, "Allow http://localhost:3001 to use your camera and microphone?"},
      {kClipboardRead, "Allow http://localhost:3001 to read your clipboard?"},
      {kLocation, "Allow http://localhost:3001 to know your location?"},
      {kNotifications | kMicrophone | kLocation,
       "Allow http://localhost:3001 to show notifications, use your microphone and know your location?"},
  };
  for (const Case& c : cases) EXPECT_EQ(permission_question(c.permissions, "http://localhost:3001"), c.question);
  EXPECT_EQ(kPermissionQuestionTitle, "Permission request");
  EXPECT_EQ(kPermissionAllowLabel, "Allow");  // both backends' buttons
  EXPECT_EQ(kPermissionDenyLabel, "Deny");
}

// Answers are stored by origin together with the exact set of permissions. A refused microphone
// therefore does not answer a request for microphone and camera, which has to be asked anew.
TEST(Permissions, AnAnswerHoldsForItsOriginAndWhatWasAskedOnly) {
  EXPECT_EQ(permission_question_detail("VANTO AI"), "Your answer holds until VANTO AI is closed.");
  PermissionAnswers answers;
  // No value means that the question has not been answered yet, which is different from false, a
  // refusal.
  EXPECT_EQ(answers.known("http://localhost:3001", kNotifications), std::nullopt);
  answers.remember("http://localhost:3001", kNotifications, true);
  answers.remember("http://localhost:3001", kMicrophone, false);
  struct Case {
    const char* origin;
    unsigned permissions;
    std::optional<bool> known;
  } cases[] = {
      {"http://localhost:3001", kNotifications, true},
      {"http://localhost:3001", kMicrophone, false},
      {"http://localhost:3001", kCamera, std::nullopt},
      {"http://localhost:3001", kMicrophone | kCamera, std::nullopt},  // a different question
      {"http://localhost:3002", kNotifications, std::nullopt},
      {"https://localhost:3001", kNotifications, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(answers.known(c.origin, c.permissions), c.known) << c.origin << c.permissions;
  answers.remember("http://localhost:3001", kNotifications, false);  // asked again: the new answer holds
  // An empty optional does not equal false, so this passes only if the refusal replaced the
  // earlier yes, not if the entry was merely dropped.
  EXPECT_EQ(answers.known("http://localhost:3001", kNotifications), false);
}

// The developer tools setting decides only about the five listed items; every one of them is
// checked both ways.
TEST(ContextMenu, DeveloperAndNavigationItemsOnlyWithDeveloperTools) {
  for (MenuItem item : {MenuItem::inspect, MenuItem::back, MenuItem::forward, MenuItem::reload, MenuItem::stop}) {
    EXPECT_FALSE(keeps_menu_item(item, false)) << static_cast<int>(item);
    EXPECT_TRUE(keeps_menu_item(item, true)) << static_cast<int>(item);
  }
  // Items that the client does not single out arrive as other and stay in the menu with either
  // setting, so ordinary entries are not lost when developer tools are off.
  EXPECT_TRUE(keeps_menu_item(MenuItem::other, false));
  EXPECT_TRUE(keeps_menu_item(MenuItem::other, true));
}

}  // namespace
}  // namespace shell
