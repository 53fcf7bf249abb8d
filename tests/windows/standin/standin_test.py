#!/usr/bin/env python3
"""Runs the real executable under Wine against the stand-in runtime.

  standin_test.py STATE EXE DLL SCENARIO --work DIR [--loader-page FILE]

Lays the stand-in out as an installed runtime under DIR
(Application/<version>/EBWebView/x64/EmbeddedBrowserWebView.dll, with
msedgewebview2.exe beside EBWebView), puts SCENARIO beside the DLL as
scenario.json, points the executable at it (the scenario's "test.channel":
"variable" = WEBVIEW2_BROWSER_EXECUTABLE_FOLDER, "registry" = the stable
channel's ClientState key, per user), runs it, then reads standin.log and
checks what the scenario's "expect" says and its named "checks". See
README.md beside this file.
"""
import argparse
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "support"))
from vanto_test import (NOT_FOUND, REFUSAL, Failed, app_version, check, kill_group, poll, screenshot,  # noqa: E402
                        wine_environ, wine_load, wine_reg, wine_regedit, wine_set_dpi, window_titled, windows_path)

VERSION = "120.0.2210.91"
STABLE = "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
POLICIES = "HKCU\\Software\\Policies\\Microsoft\\Edge\\WebView2"
CLIENT_STATE = "HKCU\\Software\\Microsoft\\EdgeUpdate\\ClientState\\" + STABLE
CLIENTS = "HKCU\\Software\\Microsoft\\EdgeUpdate\\Clients\\" + STABLE
# The schemes whose "open" command the harness points at the recorder.
OUTSIDE_SCHEMES = ("http", "https", "mailto")
MALFORMED = "Malformed bridge message: "
TOO_LARGE = MALFORMED + "message too large"


class Log:
    def __init__(self, path):
        self.entries = []
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                self.entries = [json.loads(line) for line in f if line.strip()]

    def calls(self, name):
        return [e for e in self.entries if e.get("call") == name]

    def events(self, name):
        return [e for e in self.entries if e.get("event") == name]

    def first(self, name):
        found = [e for e in self.entries if e.get("call") == name or e.get("event") == name]
        return found[0]["seq"] if found else None

    def replies(self):
        """What the shell posted back, by (document, request id)."""
        out = {}
        for e in self.calls("ICoreWebView2::PostWebMessageAsString"):
            message = json.loads(e["text"])
            if "reply" in message:
                reply = json.loads(message["reply"])
                out[(message["doc"], reply.get("id"))] = reply
        return out


def lay_out_runtime(work, dll, scenario_file):
    """An installed runtime's version folder, with the stand-in inside."""
    shutil.rmtree(work, ignore_errors=True)
    version_folder = os.path.join(work, "Application", VERSION)
    dll_folder = os.path.join(version_folder, "EBWebView", "x64")
    os.makedirs(dll_folder)
    shutil.copy(dll, os.path.join(dll_folder, "EmbeddedBrowserWebView.dll"))
    shutil.copy(scenario_file, os.path.join(dll_folder, "scenario.json"))
    # The runtime's browser executable sits in the version folder; nothing runs it.
    open(os.path.join(version_folder, "msedgewebview2.exe"), "wb").close()
    return version_folder, dll_folder


CLASSES = "HKEY_LOCAL_MACHINE\\Software\\Classes"


def open_commands(env, failures=None):
    """The "open" command of each scheme in OUTSIDE_SCHEMES, as the prefix
    has it. A query that fails (the key is missing, say) goes to `failures`:
    the scheme, `wine reg`'s status and what it printed."""
    commands = {}
    for scheme in OUTSIDE_SCHEMES:
        done = wine_reg(env, "query", f"{CLASSES}\\{scheme}\\shell\\open\\command", "/ve", check_rc=False)
        for line in done.stdout.splitlines():
            if "REG_SZ" in line:
                commands[scheme] = line.split("REG_SZ", 1)[1].strip()
        if done.returncode != 0 and failures is not None:
            failures.append((scheme, done.returncode, done.stdout.strip(), done.stderr.strip()))
    return commands


def set_open_commands(env, work, commands):
    """Sets the "open" command of the schemes in `commands`, through a .reg
    file (the commands hold quotes). Wine's class registry is the machine's:
    it does not look at per-user classes."""
    lines = ["Windows Registry Editor Version 5.00", ""]
    for scheme, command in commands.items():
        key = f"{CLASSES}\\{scheme}"
        lines += [f"[{key}]", '"URL Protocol"=""', "", f"[{key}\\shell\\open\\command]",
                  "@=" + json.dumps(command), ""]
    reg_file = os.path.join(work, "open_commands.reg")
    with open(reg_file, "w", encoding="utf-16") as f:
        f.write("\r\n".join(lines))
    return wine_regedit(env, reg_file)


def register_recorder(env, work, recorder):
    """Makes the recorder the user's browser and mail program: the "open"
    command of each scheme in OUTSIDE_SCHEMES runs it with the log file and
    the address. Returns the log file's path and the commands it replaced."""
    opened = os.path.join(work, "opened.txt")
    exe = os.path.join(work, "open_recorder.exe")
    shutil.copy(recorder, exe)
    before = open_commands(env)
    command = f'"{windows_path(exe)}" "{windows_path(opened)}" "%1"'
    imported = set_open_commands(env, work, {scheme: command for scheme in OUTSIDE_SCHEMES})
    failures = []
    now = open_commands(env, failures)
    if any(now.get(scheme) != command for scheme in OUTSIDE_SCHEMES):
        raise SystemExit(f"the recorder could not be registered ({now}); before: {before}; queries that failed: "
                         f"{failures}; regedit printed {imported.stdout!r} {imported.stderr!r}")
    return opened, before


def recorders_running():
    """Whether any open_recorder.exe still runs (Wine names a process's
    command line after its Windows executable)."""
    for pid in os.listdir("/proc"):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                program = f.read().split(b"\0")[0]
        except OSError:
            continue
        if program.lower().endswith(b"open_recorder.exe"):
            return True
    return False


def read_opened(path):
    """The addresses the recorder was asked to open, read once the shell has
    ended and every recorder it started has written its line: the shell
    starts them before it returns from the hand-over, so none can come later."""
    if poll(lambda: not recorders_running(), 60) is None:
        raise Failed("the recorders the shell started did not end")
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return [line.rstrip("\n") for line in f]


# ---------------------------------------------------------------- named checks

def check_window(log, dpi):
    scale = dpi / 96
    windows = log.events("window")
    check(windows, "the stand-in saw the window")
    first = windows[0]["window"]
    check(first["title"] == "VANTO AI", f"the window is titled \"VANTO AI\" ({first['title']!r})")
    check(first["visible"], "the window is shown")
    client = first["client"]
    want = [0, 0, round(1280 * scale), round(840 * scale)]
    check(client == want, f"the client area is {want[2]} x {want[3]} at {dpi} dpi ({client})")
    bounds = log.calls("ICoreWebView2Controller::put_Bounds")
    check(bounds, "the controller was given bounds")
    # The client area, less the notice strip across its top while one is shown.
    strip = round(28 * scale)
    wrong = [b for b in bounds
             if b["bounds"] != b["client"] and b["bounds"] != [b["client"][0], strip] + b["client"][2:]]
    check(not wrong, f"every bounds handed over equal the client area then, or what the notice leaves of it "
                     f"({len(bounds)} calls, wrong: {wrong[:2]})")
    check(windows[0]["bounds"] == client, "the controller's bounds equal the client area")


def check_main_path(log, args):
    env = log.calls("CreateWebViewEnvironmentWithOptionsInternal")
    check(len(env) == 1, "the environment was created once")
    check(env[0]["runtime_type"] == 1, "the runtime named by the variable is used as a fixed-version runtime")
    udf = env[0]["user_data_folder"] or ""
    check(udf.lower().endswith("\\appdata\\local\\ai.vanto.desktop"),
          f"the data folder is %LOCALAPPDATA%\\ai.vanto.desktop ({udf})")
    check(env[0].get("options_query") == "0x00000000", "the options object answers its interface")
    check(env[0].get("additional_browser_arguments") in (None, ""), "no extra browser arguments")

    check_window(log, 96)
    # Resizes, as a user's drag would: bounds follow; the minimum holds.
    windows = log.events("window")
    check(len(windows) >= 3, "the window was looked at after each resize")
    for w in windows[1:3]:
        check(w["bounds"] == w["window"]["client"],
              f"after a resize the bounds equal the client area ({w['bounds']})")
    smallest = windows[2]["window"]["client"]
    check(smallest == [0, 0, 900, 600], f"the window stops at its 900 x 600 minimum ({smallest})")

    # The loader page, byte for byte.
    responses = [e for e in log.events("response") if e["uri"].startswith("http://desktop.vanto.ai.localhost/")]
    check(responses, "the loader page was asked for through WebResourceRequested")
    page = responses[0]
    with open(args.loader_page, "rb") as f:
        expected = f.read()
    body = base64.b64decode(page["body_base64"])
    check(page["status"] == 200 and page["reason"] == "OK", f"the loader page is served 200 OK ({page['status']})")
    check("content-type: text/html" in page["headers"].lower(), f"as text/html ({page['headers']!r})")
    check(body == expected, f"byte-exact ({len(body)} bytes, expected {len(expected)})")

    # The hand-over replaces the loader page in the history.
    hand_over = log.events("hand_over")
    check(hand_over and hand_over[0]["uri"] == "http://localhost:3001/", "the loader page hands over to the web app")
    committed = [e for e in log.events("committed") if e["uri"] == "http://localhost:3001/"]
    check(committed and committed[0]["history"] == ["http://localhost:3001/"],
          f"the web app replaced the loader page in the history ({committed[0]['history'] if committed else None})")
    check(not log.calls("ICoreWebView2::Navigate")[1:], "the shell navigated once, to the loader page")

    check_bridge(log)

    # A link asking for a new window: never a second in-app window.
    popups = log.events("new_window_result")
    check(popups, "NewWindowRequested was raised")
    for p in popups:
        check(p["handlers"] >= 1 and p["handled"] and not p["new_window"] and not p["runtime_popup"],
              f"{p['uri']}: handled, no window of the runtime's own")

    # A failed load of the web app leaves the shell running (the close follows).
    failed = [e for e in log.events("navigation_completed") if not e["success"]]
    check(failed and failed[0]["web_error_status"] == 12, "a navigation failed with CANNOT_CONNECT")

    check_closed_in_order(log)


def expected_value(value):
    """A message step's expected value; the text "<app version>" stands for
    the application's version, from its settings."""
    return app_version() if value == "<app version>" else value


def check_bridge(log):
    replies = log.replies()
    steps = json.load(open(log.scenario_path))["steps"]
    answered = [s for s in steps if s.get("do") == "message" and s.get("expect") not in (None, "no reply")]
    posted = log.calls("ICoreWebView2::PostWebMessageAsString")
    check(len(posted) == len(answered),
          f"one reply per well-formed request and none for the rest ({len(posted)} posted, {len(answered)} expected)")
    for step in steps:
        if step.get("do") != "message" or "expect" not in step:
            continue
        expect = step["expect"]
        if expect == "malformed":
            # An envelope the shell cannot read, naming a document: answered
            # with the malformed-message error, without an id.
            reply = replies.get((step["doc"], None))
            check(reply is not None and reply["ok"] is False and reply["error"].startswith(MALFORMED),
                  f"{step.get('name')}: the malformed-message error ({reply})")
            continue
        request = step.get("request", {})
        key = (request.get("doc", "00"), request.get("id", 1))
        reply = replies.get(key)
        if expect == "no reply":
            doc = step.get("doc", key[0])
            check(not any(d == doc for d, _ in replies), f"{step.get('name', doc)}: no reply, nothing admitted")
            continue
        check(reply is not None, f"{step.get('name', key)}: a reply came")
        if "refused" in expect:
            want = REFUSAL.format(request["cmd"])
            check(reply["ok"] is False and reply["error"] == want, f"{step.get('name')}: \"{want}\" ({reply})")
        elif "not_found" in expect:
            want = NOT_FOUND.format(request["cmd"])
            check(reply["ok"] is False and reply["error"] == want, f"{step.get('name')}: \"{want}\" ({reply})")
        elif "too_large" in expect:
            check(reply["ok"] is False and reply["error"] == TOO_LARGE, f"{step.get('name')}: \"{TOO_LARGE}\" ({reply})")
        elif "value" in expect:
            want = expected_value(expect["value"])
            check(reply["ok"] is True and reply["value"] == want, f"{step.get('name')}: answers {want!r} ({reply})")


def check_closed_in_order(log, requested_by="close_requested"):
    closes = log.calls("ICoreWebView2Controller::Close")
    check(closes, "the controller was closed")
    check(closes[-1]["parent"]["alive"], "the controller was closed while its window still existed")
    requested = log.first(requested_by)
    check(requested is not None and closes[-1]["seq"] > requested, f"the close followed the {requested_by}")


def check_session_end(log, args):
    answers = log.events("query_end_session_answered")
    check(len(answers) == 1 and answers[0]["answer"] != 0, f"the client lets the session end ({answers})")
    check_closed_in_order(log, "end_session")
    closes = log.calls("ICoreWebView2Controller::Close")
    check(len(closes) == 1 and closes[0]["seq"] > answers[0]["seq"],
          "the controller was closed once, when the end was certain, not at the question")
    ended = log.first("session_ended")
    check(ended is not None and closes[0]["seq"] < ended, "the window had closed when the session's end was told")
    gone = log.events("session_ended")[0]["window"]
    check(not gone["alive"], f"the window is gone once the session's end was told ({gone})")


def check_registry_150(log, args):
    env = log.calls("CreateWebViewEnvironmentWithOptionsInternal")
    check(len(env) == 1 and env[0]["runtime_type"] == 0, "the runtime was found installed, through the registry")
    want = args.policies.get("UserDataFolder")
    check(env[0]["user_data_folder"] == want, f"the data folder named by the policy is handed over ({want})")
    want = args.variables.get("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS")
    check(env[0].get("additional_browser_arguments") == want, f"the browser arguments are handed over ({want})")
    check_window(log, 144)
    check_closed_in_order(log)


def check_render_failures(log, args):
    reloads = log.calls("ICoreWebView2::Reload")
    check(len(reloads) == 2, f"the first two render failures reloaded the web app ({len(reloads)} reloads)")
    check(all(r["source"] == "http://localhost:3001/" for r in reloads), "the reload was of the web app")
    page = [e for e in log.events("response") if "/__shell/" in e["uri"]]
    check(len(page) == 1, "the third failure in a minute showed the shell's page, once")
    body = base64.b64decode(page[0]["body_base64"]).decode("utf-8")
    check(page[0]["status"] == 200 and "text/html" in page[0]["headers"], "the page is served as HTML")
    check("<button" in body and "Retry" in body, "the page has a Retry button")
    check(len(body) < 4096, f"the page is short ({len(body)} bytes)")
    later = [e for e in log.events("committed") if e["seq"] > page[0]["seq"] and "/__shell/" not in e["uri"]]
    check(not later, "no navigation followed on its own: no reload loop")
    windows = log.events("window")
    check(windows and windows[-1]["window"]["alive"] and windows[-1]["window"]["visible"], "the window stayed")
    check_closed_in_order(log)


def check_browser_recovers(log, args):
    env = log.calls("CreateWebViewEnvironmentWithOptionsInternal")
    check(len(env) == 2, f"the environment was created again after the browser process failed ({len(env)})")
    controllers = log.calls("ICoreWebView2Environment::CreateCoreWebView2Controller")
    check(len(controllers) == 2 and controllers[1]["environment_attempt"] == 1,
          "a new controller came from the new environment")
    navigations = log.calls("ICoreWebView2::Navigate")
    check(len(navigations) == 2, "the new web view loaded the start page")
    check(len(log.calls("ICoreWebView2Controller::Close")) >= 2, "the dead controller was closed")
    check_closed_in_order(log)


def check_handlers_removed(log):
    """Every handler registered on a web view was removed, by its token, before
    that web view's controller was closed."""
    closes = [e["seq"] for e in log.calls("ICoreWebView2Controller::Close")]
    removes = {}
    for e in log.entries:
        call = e.get("call", "")
        if call.startswith("ICoreWebView2::remove_") and e.get("registered"):
            removes[(call.split("::remove_")[1], e["token"])] = e["seq"]
    for e in log.entries:
        call = e.get("call", "")
        if not call.startswith("ICoreWebView2::add_"):
            continue
        event = call.split("::add_")[1]
        closed = next((seq for seq in closes if seq > e["seq"]), None)
        removed = removes.get((event, e["token"]))
        check(removed is not None and (closed is None or removed < closed),
              f"the {event} handler (token {e['token']}) was removed before its controller was closed")


def check_stale_events(log, args):
    stale = log.events("stale_event")
    check(len(stale) == 5 and all(s["closed"] and s["handlers"] >= 1 for s in stale),
          f"each stale event reached a handler of the closed web view ({stale})")
    check_handlers_removed(log)
    start, answered = stale[0]["seq"], log.first("round_trip")
    acted = [e["call"] for e in log.entries if start < e["seq"] < answered and e.get("call", "").split("::")[-1] in
             ("PostWebMessageAsString", "Navigate", "Reload", "ExecuteScript", "NavigateToString", "Close",
              "CreateWebViewEnvironmentWithOptionsInternal", "CreateCoreWebView2Controller")]
    check(not acted, f"no stale event acted on the new web view or the engine ({acted})")
    check(41 not in [k[1] for k in log.replies()], "the stale request got no answer")
    check(len(log.calls("CreateWebViewEnvironmentWithOptionsInternal")) == 2, "the engine was made again once only")
    windows = log.events("window")
    check(windows and windows[-1]["window"]["alive"] and windows[-1]["window"]["visible"], "the window stayed")
    check_closed_in_order(log)


def check_closed_before_failing(log, args):
    failures = log.events("process_failed")
    check(len(failures) == 2, f"the browser process failed twice ({len(failures)})")
    closes = log.calls("ICoreWebView2Controller::Close")
    check(len(closes) == 2 and closes[1]["seq"] > failures[1]["seq"],
          f"the new web view's controller was closed after its browser process failed ({len(closes)} closes)")
    check(closes[1]["parent"]["alive"], "it was closed while its window still existed")
    check_handlers_removed(log)


def check_browser_recovers_two_windows(log, args):
    check(len(log.events("process_failed")) == 1, "the browser process failed once")
    env = log.calls("CreateWebViewEnvironmentWithOptionsInternal")
    check(len(env) == 2, f"one new environment for both windows ({len(env)} made in all)")
    controllers = log.calls("ICoreWebView2Environment::CreateCoreWebView2Controller")
    check([c["environment_attempt"] for c in controllers] == [0, 0, 1, 1],
          f"each window got a new web view from the new environment ({controllers})")
    parents = {json.dumps(c["parent"]["outer"], sort_keys=True) for c in controllers[2:]}
    check(len(parents) == 2, "the new web views went into the two windows")
    check(len(log.calls("ICoreWebView2::Navigate")) == 4, "both new web views loaded their start page")


def check_second_launch(log, args):
    env = log.calls("CreateWebViewEnvironmentWithOptionsInternal")
    check(len(env) == 1, f"one environment, the first launch's: the second uses no data folder ({len(env)})")
    minimized = log.events("minimized")
    check(len(minimized) == 1 and minimized[0]["iconic"], "the window was minimised before the second launch")
    launches = log.events("second_launch")
    check(len(launches) == 1 and launches[0]["started"], f"the second launch was started ({launches})")
    second = launches[0]
    check(second["ended"] and second["status"] == 0, f"the second launch ended by itself with 0 ({second})")
    check(not second["iconic"] and second["window"]["visible"], f"the running window was restored ({second})")
    check(second["foreground"], "the running window was brought to the front")
    check_closed_in_order(log)


def check_supplied(r):
    """A request that got a window of the client: the shell took the
    request's deferral and, before completing it, handed over a web view of
    the opener's environment that nothing had loaded in, with the bridge's
    scripts in place, in a shown window of its own with the app's icon."""
    name = repr(r["uri"])
    check(r["new_window"] and r["handled"] and not r["runtime_popup"], f"{name}: the shell supplied its window")
    check(r["deferred"], f"{name}: under the request's deferral")
    check(r["same_environment"], f"{name}: the new web view is of the opener's environment (its session)")
    check(not r["navigated_before"], f"{name}: nothing loaded in it before it was handed over")
    check(r["scripts_before"] >= 2, f"{name}: the bridge's scripts were in place first ({r['scripts_before']})")
    window = r["window"]
    check(window["alive"] and window["visible"] and window["icon"], f"{name}: its window is shown, with the icon ({window})")
    check(window["outer"] != r["opener_window"]["outer"], f"{name}: it does not hide its opener exactly ({window['outer']})")


def check_new_windows(log, args):
    requests = [s for s in json.load(open(log.scenario_path))["steps"] if s.get("do") == "new_window"]
    results = log.events("new_window_result")
    check(len(results) == len(requests), f"every request for a new window reached the shell ({len(results)})")
    for step, r in zip(requests, results):
        if step.get("window"):
            check_supplied(r)
            continue
        check(r["handlers"] >= 1 and r["handled"] and not r["new_window"] and not r["runtime_popup"],
              f"{r['uri']!r}: handled, no window of the runtime's own")
    check(not log.calls("ICoreWebView2::Navigate")[1:], "no request navigated a window itself")
    check_all_closed(log, 1 + sum(1 for s in requests if s.get("window")))


def check_popup(log, args):
    results = log.events("new_window_result")
    check(len(results) == 1, f"the request reached the shell ({len(results)})")
    r = results[0]
    check_supplied(r)
    window, opener = r["window"], r["opener_window"]
    check(window["client"] == [0, 0, 480, 640], f"its page has the 480 x 640 it asked for ({window['client']})")
    centre = lambda o: ((o[0] + o[2]) / 2, (o[1] + o[3]) / 2)  # noqa: E731
    (x, y), (ox, oy) = centre(window["outer"]), centre(opener["outer"])
    check(abs(x - ox) <= 1 and abs(y - oy) <= 1, f"centred over the main window ({window['outer']}, {opener['outer']})")
    check(r["bounds"] == window["client"], f"the page fills it ({r['bounds']})")
    supplied = log.first("ICoreWebView2NewWindowRequestedEventArgs::put_NewWindow")
    completed = log.first("ICoreWebView2Deferral::Complete")
    check(supplied is not None and completed is not None and supplied < completed,
          "the web view was handed over before the deferral completed")
    filters = log.calls("ICoreWebView2::add_WebResourceRequested")
    check(len(filters) == 2 and filters[1]["seq"] > supplied,
          "its page's requests are served once it is the request's (the engine's filters hold from then)")
    served = [e for e in log.events("response") if e["uri"] == "http://desktop.vanto.ai.localhost/index.html"]
    check(len(served) == 2 and all(e["status"] == 200 for e in served),
          f"the loader page was served in both windows ({[e['status'] for e in served]})")
    titled = log.events("title_changed")
    check(titled and titled[0]["window"]["title"] == "Sign in - Example",
          f"the window takes its page's title ({titled[0]['window']['title'] if titled else None})")
    check_bridge(log)
    raised = log.events("window_close_raised")
    check(len(raised) == 1 and raised[0]["handlers"] == 1, f"the shell listens for window.close() ({raised})")
    closes = log.calls("ICoreWebView2Controller::Close")
    first = closes[0] if closes else None
    check(first and first["parent"]["title"] == "Sign in - Example" and first["seq"] > raised[0]["seq"],
          "window.close() closed the popup's web view")
    for event in ("WindowCloseRequested", "DocumentTitleChanged"):
        removed = log.first("ICoreWebView2::remove_" + event)
        check(removed is not None and removed < first["seq"], f"its {event} handler was removed before it closed")
    after = log.events("window")[-1]
    check(after["window"]["alive"] and after["window"]["visible"] and after["window"]["title"] == "VANTO AI",
          f"the main window stays ({after['window']})")
    check(after["source"] == "http://localhost:3001/", f"with the web application ({after['source']})")
    check_all_closed(log, 2)


def check_popup_150(log, args):
    results = log.events("new_window_result")
    check(len(results) == 1, f"the request reached the shell ({len(results)})")
    r = results[0]
    check_supplied(r)
    window, opener = r["window"], r["opener_window"]
    check(window["dpi"] == 144 and window["client"] == [0, 0, 720, 960],
          f"480 x 640 CSS pixels are 720 x 960 at 150 % ({window['client']}, {window['dpi']} dpi)")
    x, y = (window["outer"][0] + window["outer"][2]) / 2, (window["outer"][1] + window["outer"][3]) / 2
    o = opener["outer"]
    check(o[0] <= x <= o[2] and o[1] <= y <= o[3], f"over the main window ({window['outer']}, {o})")
    check_all_closed(log, 2)


def check_links(log, args):
    check_new_windows(log, args)
    after = log.events("window")[-1]
    check(after["source"] == "http://localhost:3001/" and after["window"]["title"] == "VANTO AI",
          f"the main window still shows the web application ({after['source']})")
    committed = [e["uri"] for e in log.events("committed")]
    check("http://localhost:3001/notebooks/Untitled1.ipynb" in committed,
          f"the empty window showed the page its opener sent it to ({committed})")


def check_window_burst(log, args):
    bursts = log.events("burst")
    check(len(bursts) == 1 and bursts[0]["handled"] == 1000, f"the burst came, every request handled ({bursts})")
    one_notice_atop(bursts[0], opens_dropped_notice())
    answered = log.events("window_answered")
    check(len(answered) == 1 and answered[0]["answered"], f"the window answered a message after the burst ({answered})")
    deferred = log.calls("ICoreWebView2NewWindowRequestedEventArgs::GetDeferral")
    supplied = log.calls("ICoreWebView2NewWindowRequestedEventArgs::put_NewWindow")
    made = log.calls("ICoreWebView2Environment::CreateCoreWebView2Controller")
    check(len(deferred) == len(supplied) == 1 and len(made) == 2,
          f"one window opened for the click ({len(deferred)} deferred, {len(supplied)} supplied, {len(made)} web views)")
    check(deferred[0]["uri"] == "http://localhost:3001/notebooks/burst-0", f"the first request's ({deferred[0]['uri']})")
    check_all_closed(log, 2)


def check_window_bound(log, args):
    steps = [s for s in json.load(open(log.scenario_path))["steps"] if s.get("do") == "new_window"]
    results = log.events("new_window_result")
    check(len(results) == len(steps) == 10, f"every request reached the shell ({len(results)})")
    for step, r in zip(steps, results):
        if step["window"]:
            check_supplied(r)
        else:
            check(not r["new_window"] and r["handled"] and not r["deferred"], f"{r['uri']}: dropped ({r})")
    one_notice_atop(log.events("window")[-1], core_text("kTooManyWindowsText"))
    closes = log.calls("ICoreWebView2Controller::Close")
    check(closes and closes[0]["seq"] < results[-1]["seq"], "the last request came after one of the eight had closed")
    check_all_closed(log, 10)


def check_all_closed(log, views):
    """The main window's close closed every web view, each while its window
    existed, and the client ended."""
    check_closed_in_order(log)
    closes = log.calls("ICoreWebView2Controller::Close")
    check(len(closes) == views and all(c["parent"]["alive"] and not c["already_closed"] for c in closes),
          f"all {views} web views were closed, each once, in a window still there ({len(closes)})")


def offline_address(script):
    """The offline page's address in the script that shows it, and its query."""
    prefix = 'location.replace("'
    if not script.startswith(prefix):
        return None, {}
    address = script[len(prefix):script.index('"', len(prefix))]
    return address, dict(urllib.parse.parse_qsl(urllib.parse.urlsplit(address).query))


def check_offline_page(log, args):
    app = "http://localhost:3001/"
    scripts = log.calls("ICoreWebView2::ExecuteScript")
    shown = [offline_address(s["script"]) for s in scripts]
    check(all(a and a.startswith("http://desktop.vanto.ai.localhost/__shell/offline.html?") for a, _ in shown),
          f"every script the shell ran shows the offline page ({[s['script'] for s in scripts]})")
    failed = [q.get("address") for _, q in shown]
    want = [app] * 7 + ["http://localhost:3001/chat/7"]
    check(failed == want, f"the offline page came for each network failure of the web app, naming it ({failed})")
    delays = [q.get("retry") for _, q in shown]
    check(delays == ["1", "2", "4", "8", "16", "30", "30", "1"],
          f"attempts 1, 2, 4, 8, 16, then 30 s apart; from 1 again once it answered ({delays})")
    check(all(q.get("name") == "VANTO AI" for _, q in shown), "the page names the client")
    check(all(s["source"] != "" and "/__shell/" not in s["source"] for s in scripts),
          "each ran in the failed document, which the page replaces")
    check(not log.calls("ICoreWebView2::Navigate")[1:], "the shell navigated once, to the loader page")

    pages = [e for e in log.events("response") if "/__shell/offline.html" in e["uri"]]
    check(len(pages) == len(scripts), f"the page was served for each ({len(pages)})")
    body = base64.b64decode(pages[0]["body_base64"]).decode("utf-8")
    check(pages[0]["status"] == 200 and "text/html" in pages[0]["headers"], "as HTML, 200")
    check("cannot reach its service" in body and "<button" in body and "Retry" in body,
          "it says the service cannot be reached and has a Retry button")
    check("#08192D" in body, "navy, like the loader page")

    retries = log.events("offline_retry")
    check(len(retries) == 8 and not any("error" in r for r in retries), "each retry found the page shown")
    windows = log.events("window")
    check(windows[0]["history"] == [app] and windows[0]["source"] == app,
          f"back, the web app replaced the page: one history entry ({windows[0]['history']})")
    check(windows[1]["history"] == [app, "http://localhost:3001/chat/7"],
          f"a failure within the web app took no extra entry ({windows[1]['history']})")
    last = windows[2]
    check(last["source"] == "http://localhost:3002/" and len(scripts) == 8,
          "a cancelled load, 401, a broken answer, an unknown error, another origin and another port "
          "kept what the engine shows")
    check_closed_in_order(log)


def check_permissions(log, args):
    steps = [s for s in json.load(open(log.scenario_path))["steps"] if s.get("do") == "permission"]
    results = log.events("permission_result")
    check(len(results) == len(steps), f"every request reached the shell ({len(results)} of {len(steps)})")
    for step, result in zip(steps, results):
        check(result["handlers"] >= 1 and result["state"] == step["expect"],
              f"{step['kind']} for {step['uri']!r}: {step['expect']} ({result['state']})")
        check(not result["saves_in_profile"], f"{step['kind']} for {step['uri']!r}: the answer is not saved")
        check(result["deferred"] == ("asked" in step),
              f"{step['kind']} for {step['uri']!r}: waited on a deferral only while asked ({result['deferred']})")
    questions = log.events("question")
    asked = [s for s in steps if "asked" in s]
    check(len(questions) == len(asked), f"a question for each request asked ({len(questions)} of {len(asked)})")
    detail = "Your answer holds until VANTO AI is closed."
    for step, question in zip(asked, questions):
        texts = [c["text"] for c in question["children"]]
        check(question["found"] and question["title"] == "Permission request",
              f"the question \"Permission request\" with the button {question['button']} ({question['title']})")
        check(step["asked"] in texts and detail in texts, f"the question says {step['asked']!r} and {detail!r} ({texts})")
    sets = log.calls("ICoreWebView2PermissionRequestedEventArgs::put_State")
    check(len(sets) == len(steps), f"State was set once per request, never left to the runtime ({len(sets)} sets)")
    check_closed_in_order(log)


def check_offline_without_script(log, args):
    app = "http://localhost:3001/"
    scripts = log.calls("ICoreWebView2::ExecuteScript")
    navigations = [n["uri"] for n in log.calls("ICoreWebView2::Navigate")][1:]
    check(len(scripts) == 2, f"the shell asked the failed document to replace itself each time ({len(scripts)})")
    want = [offline_address(s["script"])[0] for s in scripts]
    check(navigations == want, f"when it could not, the shell loaded the offline page itself ({navigations})")
    delays = [urllib.parse.parse_qs(urllib.parse.urlsplit(n).query)["retry"][0] for n in navigations]
    check(delays == ["1", "2"], f"with the same growing delays ({delays})")
    window = log.events("window")[-1]
    check(window["source"] == app, f"the retry brought the web application back ({window['source']})")
    check(window["history"] == [app, app, app],
          f"each failure then takes an entry of its own ({window['history']})")
    check_closed_in_order(log)


def core_text(name):
    """A text the core gives the window to show (new_windows.hpp)."""
    header = os.path.join(HERE, "..", "..", "..", "shell", "src", "web_app", "new_windows.hpp")
    with open(header, encoding="utf-8") as f:
        text = f.read()
    start = text.index('"', text.index(name))
    return text[start + 1:text.index('"', start + 1)]


def opens_dropped_notice():
    """The words the window shows for a dropped burst, from the core."""
    return core_text("kOpensDroppedText")


def check_open_burst(log, args):
    bursts = log.events("burst")
    check(len(bursts) == 1, "the burst came")
    burst = bursts[0]
    check(burst["handled"] == burst["count"] == 1000, f"every request was handled, none opened a window ({burst})")
    one_notice_atop(burst, opens_dropped_notice())
    answered = log.events("window_answered")
    check(len(answered) == 1 and answered[0]["answered"], f"the window answered a message after the burst ({answered})")
    check_closed_in_order(log)


def one_notice_atop(burst, text):
    """The window after `burst` shows one notice, saying `text`, across the
    top, and the page below it."""
    notices = [c for c in burst["children"] if c["class"] == "ShellNotice" and c["visible"]]
    check(len(notices) == 1 and notices[0]["text"] == text, f"one notice says {text!r} ({burst['children']})")
    strip = notices[0]["rect"]
    check(strip[1] == 0 and strip[3] > 0 and burst["bounds"][1] == strip[3],
          f"the notice is across the top, the page below it ({strip}, page {burst['bounds']})")


def check_notices(log, args):
    bursts = log.events("burst")
    check(len(bursts) == 3, f"the three bursts came ({len(bursts)})")
    want = opens_dropped_notice()
    for burst, text in zip(bursts, [want, want + " (2)"]):
        one_notice_atop(burst, text)
    pressed = log.events("pressed")
    check(len(pressed) == 1 and pressed[0]["shown"], f"the notice's Close button was there to press ({pressed})")
    window = log.events("window")[-1]
    shown = [c for c in window["children"] if c["class"] == "ShellNotice" and c["visible"]]
    check(not shown, f"closed, the notice is gone ({window['children']})")
    check(window["bounds"] == window["window"]["client"], f"the page has the whole client area ({window['bounds']})")
    # Another origin's document: the bar, then the notice, then the page.
    children = bursts[2]["children"]
    bars = [c["rect"] for c in children if c["class"] == "ShellOriginBar" and c["visible"]]
    notices = [c for c in children if c["class"] == "ShellNotice" and c["visible"]]
    check(len(bars) == 1 and len(notices) == 1 and notices[0]["text"] == want,
          f"the origin bar and one notice are shown ({children})")
    strip = notices[0]["rect"]
    check(bars[0][1] == 0 and strip[1] == bars[0][3] and strip[3] > strip[1] and bursts[2]["bounds"][1] == strip[3],
          f"the notice is below the bar, the page below both (bar {bars[0]}, notice {strip}, page {bursts[2]['bounds']})")
    check_closed_in_order(log)


def check_navigation_off_web(log, args):
    committed = [e["uri"] for e in log.events("committed")]
    check(all(u.startswith("http://") for u in committed), f"no address off the web replaced the page ({committed})")
    cancelled = [e["uri"] for e in log.events("navigation_cancelled")]
    want = ["foo:bar", "mailto:someone@example.com?subject=Hi", "foo:bar", "mailto:spam@example.com",
            "ms-settings:display"]
    check(cancelled == want, f"each navigation off the web was cancelled ({cancelled})")
    shown = [offline_address(s["script"])[1].get("address") for s in log.calls("ICoreWebView2::ExecuteScript")]
    check(shown == ["http://localhost:3001/", "http://localhost:3001/next"],
          f"a redirect off the web showed the offline page for the address the load was for ({shown})")
    windows = log.events("window")
    check([w["source"] for w in windows] == ["http://localhost:3001/", "http://localhost:3001/next"],
          f"the web application stayed on screen ({[w['source'] for w in windows]})")
    check(not log.calls("ICoreWebView2::Navigate")[1:], "the shell navigated once, to the loader page")
    check_closed_in_order(log)


def origin_bars(window):
    """The origin bar's windows shown in a logged window, and what is inside the bar."""
    children = window["children"]
    bars = [c for c in children if c["class"] == "ShellOriginBar" and c["visible"]]
    inside = [(c["class"].lower(), c["text"]) for c in children
              if c["visible"] and c["class"].lower() in ("static", "button")]
    return bars, inside


def check_dpi_follows(log, args):
    before, after = [w for w in log.events("window")][-2:]

    def parts(window):
        children = [c for c in window["children"] if c["visible"]]
        height = lambda name: sum(c["rect"][3] - c["rect"][1] for c in children if c["class"] == name)
        fonts = [c["font_height"] for c in children if c["class"].lower() in ("static", "button")]
        return height("ShellOriginBar"), height("ShellNotice"), fonts

    bar0, notice0, fonts0 = parts(before)
    bar1, notice1, fonts1 = parts(after)
    check(bar0 > 0 and notice0 > 0 and fonts0 and all(fonts0), f"the bar and a notice are shown ({bar0}, {notice0})")
    check(abs(bar1 - 1.5 * bar0) <= 1 and abs(notice1 - 1.5 * notice0) <= 1,
          f"their heights follow the scale (bar {bar0} -> {bar1}, notice {notice0} -> {notice1})")
    check(len(fonts1) == len(fonts0) and all(abs(b - 1.5 * a) <= 1 for a, b in zip(fonts0, fonts1)),
          f"every text of theirs is in a font made for the new scale ({fonts0} -> {fonts1})")
    check(after["bounds"][1] == bar1 + notice1, f"the page starts below them ({after['bounds']})")
    check_closed_in_order(log)


def notices(window):
    """The notices a logged window shows, each with the buttons shown inside it."""
    out, current = [], None
    for c in window["children"]:
        if c["class"] == "ShellNotice":
            current = {"text": c["text"], "buttons": []} if c["visible"] else None
            if current:
                out.append(current)
        elif current is not None and c["class"].lower() == "button" and c["visible"]:
            current["buttons"].append(c["text"])
    return out


def downloads_folder(args):
    return os.path.join(args.dll_folder, "Downloads")


def check_downloads(log, args):
    started, ends, windows = log.events("download_started"), log.events("download_end"), log.events("window")
    check(len(started) == 4 and len(ends) == 4 and len(windows) == 5, f"four downloads ({len(started)}, {len(ends)})")
    check(all(s["handlers"] >= 1 and s["handled"] for s in started if not s["cancel"]),
          "the client took each download over and hid the runtime's dialog")
    first = ends[0]
    check(not started[0]["deferred"] and first["state"] == "completed" and first["path"].endswith("\\report (1).pdf")
          and first["exists"] and first["size"] == 4000, f"the clicked download went unasked, beside report.pdf ({first})")
    with open(os.path.join(downloads_folder(args), "report.pdf")) as f:
        check(f.read() == "old", "the file already there was not replaced")
    running = notices(windows[0])
    check(any(n["text"].startswith("Downloading report (1).pdf") and n["buttons"] == ["Cancel"] for n in running),
          f"while it ran, a notice showed its progress with Cancel ({running})")
    done = notices(windows[1])
    check(any(n["text"].startswith("Downloaded report (1).pdf to ") and "Show folder" in n["buttons"] for n in done),
          f"its end said where it went, with Show folder ({done})")
    asked = notices(windows[2])
    check(any(n["text"] == "http://localhost:3001 wants to download files" and n["buttons"] == ["Allow", "Block"]
              for n in asked), f"the download no user action started was asked about ({asked})")
    check(started[1]["deferred"] and started[1]["cancel"] and not ends[1]["exists"], f"Block left no file ({ends[1]})")
    check(not started[2]["deferred"] and started[2]["cancel"] and not ends[2]["exists"],
          f"Block held for the origin's next download, user action or not ({started[2]})")
    other = notices(windows[3])
    check(any(n["text"] == "https://files.example.com wants to download files" for n in other),
          f"another origin's download was asked about ({other})")
    check(started[3]["deferred"] and not started[3]["cancel"] and ends[3]["state"] == "completed" and ends[3]["exists"],
          f"Allow let it go ({ends[3]})")
    left = sorted(os.listdir(downloads_folder(args)))
    check(left == ["report (1).pdf", "report.pdf", "x.zip"], f"nothing else is in the folder ({left})")
    check_handlers_removed(log)
    check_closed_in_order(log)


def check_download_cut_off(log, args):
    end = log.events("download_end")
    check(len(end) == 1 and end[0]["state"] == "completed", f"the runtime reported it complete ({end})")
    left = os.listdir(downloads_folder(args))
    check(left == [], f"no file is left, under its name or another ({left})")
    shown = notices(log.events("window")[-1])
    check(any(n["text"] == "The download of cut.bin failed" for n in shown), f"its notice says it failed ({shown})")
    check_closed_in_order(log)


def check_download_cancel(log, args):
    end = log.events("download_end")
    check(len(end) == 1 and end[0]["state"] == "interrupted" and end[0]["reason"] == 26, f"it was cancelled ({end})")
    left = os.listdir(downloads_folder(args))
    check(left == [], f"no file is left, under its name or as a partial file ({left})")
    shown = notices(log.events("window")[-1])
    check(any(n["text"] == "The download of big.iso was cancelled" for n in shown), f"its notice says so ({shown})")
    check_closed_in_order(log)


def check_download_question_gone(log, args):
    started, ends, windows = log.events("download_started"), log.events("download_end"), log.events("window")
    check(len(started) == 2 and len(windows) == 2, f"two downloads, two looks ({len(started)}, {len(windows)})")
    asked = notices(windows[0])
    check(any(n["text"] == "https://files.example.com wants to download files" for n in asked),
          f"the popup's download was asked about in the popup ({asked})")
    check(started[0]["deferred"] and started[0]["cancel"] and not ends[0]["exists"],
          f"its web view's close cancelled it, leaving no file ({started[0]}, {ends[0]})")
    again = notices(windows[1])
    check(any(n["text"] == "https://files.example.com wants to download files" and n["buttons"] == ["Allow", "Block"]
              for n in again), f"the main window's download was asked about again, there ({again})")
    check(started[1]["deferred"] and not started[1]["cancel"] and len(ends) == 2 and ends[1]["exists"]
          and ends[1]["path"].endswith("\\later.bin"), f"Allow let it go ({started[1]}, {ends})")
    left = sorted(os.listdir(downloads_folder(args)))
    check(left == ["later.bin"], f"nothing else is in the folder ({left})")


def check_new_window_download(log, args):
    results = log.events("new_window_result")
    check(len(results) == 1, f"the request reached the shell ({len(results)})")
    check_supplied(results[0])
    popup = results[0]["window"]
    started, ends, windows = log.events("download_started"), log.events("download_end"), log.events("window")
    check(len(started) == 1 and len(ends) == 1 and len(windows) == 2, f"one download ({len(started)}, {len(ends)})")
    check(started[0]["handlers"] >= 1 and started[0]["handled"] and not started[0]["cancel"],
          f"the client took the download over and hid the runtime's dialog ({started[0]})")
    check(not started[0]["deferred"], "the click that opened the window let its download go unasked")
    closes = log.calls("ICoreWebView2Controller::Close")
    first = closes[0] if closes else None
    check(first and first["parent"]["outer"] == popup["outer"] and first["seq"] > log.first("download_started"),
          f"the empty window's web view closed once its download started ({first})")
    running = notices(windows[0])
    check(any(n["text"].startswith("Downloading data.bin") and n["buttons"] == ["Cancel"] for n in running),
          f"while it ran, its progress showed in the opener's window, with Cancel ({running})")
    done = notices(windows[1])
    check(any(n["text"].startswith("Downloaded data.bin to ") and "Show folder" in n["buttons"] for n in done),
          f"its end showed there too, with Show folder ({done})")
    check(ends[0]["state"] == "completed" and ends[0]["exists"] and ends[0]["size"] == 3000,
          f"the download was saved whole ({ends[0]})")
    left = sorted(os.listdir(downloads_folder(args)))
    check(left == ["data.bin"], f"it is the only file in the folder ({left})")
    after = windows[-1]
    check(after["window"]["alive"] and after["window"]["visible"] and after["window"]["title"] == "VANTO AI",
          f"the main window stays ({after['window']})")
    check(after["source"] == "http://localhost:3001/", f"with the web application ({after['source']})")
    check_all_closed(log, 2)


def check_origin_bar(log, args):
    windows = log.events("window")
    check(len(windows) == 5, f"the window was looked at five times ({len(windows)})")
    client = windows[0]["window"]["client"]
    check(all(w["window"]["client"] == client for w in windows), "the window kept its size throughout")
    app = "http://localhost:3001/"
    back = ("button", "Back to VANTO AI")
    # What each look saw: the document, then the bar's origin and security, or no bar.
    want = [(None, None),
            (app, None),
            ("https://accounts.example.com/signin?next=%2F", ("https://accounts.example.com", "Secure connection")),
            ("http://someone:secret@127.0.0.2:3002/landing", ("http://127.0.0.2:3002", "Not secure")),
            (app, None)]
    for i, (window, (source, bar)) in enumerate(zip(windows, want)):
        if source is not None:
            check(window["source"] == source, f"look {i}: the window shows {source} ({window['source']})")
        bars, inside = origin_bars(window)
        if bar is None:
            check(not bars and not inside, f"look {i}: no origin bar ({window['children']})")
            check(window["bounds"] == client, f"look {i}: the page has the whole client area ({window['bounds']})")
            continue
        check(len(bars) == 1, f"look {i}: one origin bar is shown ({window['children']})")
        rect = bars[0]["rect"]
        check(rect[0] == 0 and rect[1] == 0 and rect[2] == client[2] and 0 < rect[3] < client[3] // 4,
              f"look {i}: the bar is a thin strip across the top ({rect})")
        check(window["bounds"] == [0, rect[3], client[2], client[3]],
              f"look {i}: the page is below the bar ({window['bounds']}, bar {rect})")
        check(inside == [("static", bar[0]), ("static", bar[1]), back],
              f"look {i}: the bar says {bar} and offers {back[1]!r} ({inside})")
    check(not windows[0]["source"].startswith(app), f"the first look was at the shell's own page ({windows[0]['source']})")
    check("secret" not in json.dumps([w["children"] for w in windows]), "the address's credentials were never shown")
    pressed = log.events("pressed")
    check(len(pressed) == 1 and pressed[0]["shown"], f"the button was there to press ({pressed})")
    navigations = [n["uri"] for n in log.calls("ICoreWebView2::Navigate")]
    check(navigations[1:] == [app] and log.first("pressed") < log.calls("ICoreWebView2::Navigate")[1]["seq"],
          f"pressing it loaded the web application ({navigations})")
    check_closed_in_order(log)


def check_unresponsive_other_origin(log, args):
    app, away = "http://localhost:3001/", "http://127.0.0.2:3002/loop"
    windows = log.events("window")
    check([w["source"] for w in windows] == [away, app, app],
          f"the hung page of another origin gave way to the web application ({[w['source'] for w in windows]})")
    check(len(origin_bars(windows[0])[0]) == 1, "the other origin's page had the origin bar")
    check(not origin_bars(windows[1])[0], "the web application came back without the bar")
    reloads = log.calls("ICoreWebView2::Reload")
    check([r["source"] for r in reloads] == [app],
          f"only the web application's own page was reloaded ({[r['source'] for r in reloads]})")
    committed = [e["uri"] for e in log.events("committed")]
    check(committed.count(away) == 1, f"the other origin's page was never loaded again ({committed})")
    navigations = [n["uri"] for n in log.calls("ICoreWebView2::Navigate")]
    check(navigations[-1] == app and log.calls("ICoreWebView2::Navigate")[-1]["seq"] > log.first("process_failed"),
          f"the recovery asked for the web application's address ({navigations})")
    check_closed_in_order(log)


def check_certificate_page(log, args):
    shown = [offline_address(s["script"]) for s in log.calls("ICoreWebView2::ExecuteScript")]
    pages = [(a.split("?")[0], q) for a, q in shown if a]
    base = "http://desktop.vanto.ai.localhost/__shell/"
    check([p for p, _ in pages] == [base + "certificate.html"] * 3 + [base + "offline.html"],
          f"the certificate page for each other origin, the offline page for the web app ({pages})")
    want = [("https://self-signed.example/private", ["Its certificate could not be checked."]),
            ("https://expired.example/", ["Its certificate has expired."]),
            ("https://misnamed.example/", ["Its certificate was issued for another site."])]
    for (page, query), (address, reasons) in zip(shown, want):
        check(query.get("address") == address and query.get("back") == "http://localhost:3001/"
              and query.get("name") == "VANTO AI", f"{address}: named without credentials, back to the web app ({query})")
        said = urllib.parse.parse_qs(urllib.parse.urlsplit(page).query).get("reason")
        check(said == reasons, f"{address}: says why ({said})")
    check(not any("secret" in s["script"] for s in log.calls("ICoreWebView2::ExecuteScript")),
          "the credentials never reached a page")
    served = [e for e in log.events("response") if "/__shell/certificate.html" in e["uri"]]
    check(served, "the page was served")
    body = base64.b64decode(served[0]["body_base64"]).decode("utf-8")
    check(served[0]["status"] == 200 and "Your connection is not private" in body and "#08192D" in body,
          "it says the connection is not private, navy like the offline page")
    window = log.events("window")[0]
    check(window["source"].startswith(base + "certificate.html?"), f"the window shows it ({window['source']})")
    bars, _ = origin_bars(window)
    check(not bars, f"no origin bar over the shell's own page ({window['children']})")
    check_closed_in_order(log)


CHECKS = {
    "certificate_page": check_certificate_page,
    "notices": check_notices,
    "origin_bar": check_origin_bar,
    "unresponsive_other_origin": check_unresponsive_other_origin,
    "open_burst": check_open_burst,
    "navigation_off_web": check_navigation_off_web,
    "offline_without_script": check_offline_without_script,
    "permissions": check_permissions,
    "offline_page": check_offline_page,
    "new_windows": check_new_windows,
    "popup": check_popup,
    "links": check_links,
    "window_burst": check_window_burst,
    "window_bound": check_window_bound,
    "popup_150": check_popup_150,
    "main_path": check_main_path,
    "registry_150": check_registry_150,
    "render_failures": check_render_failures,
    "browser_recovers": check_browser_recovers,
    "stale_events": check_stale_events,
    "dpi_follows": check_dpi_follows,
    "downloads": check_downloads,
    "download_cut_off": check_download_cut_off,
    "download_cancel": check_download_cancel,
    "download_question_gone": check_download_question_gone,
    "new_window_download": check_new_window_download,
    "closed_before_failing": check_closed_before_failing,
    "browser_recovers_two_windows": check_browser_recovers_two_windows,
    "session_end": check_session_end,
    "second_launch": check_second_launch,
}


# ---------------------------------------------------------------- running

def check_run(log, args, scenario, status, report, opened_path, dialogs):
    """What every run must show, then what the scenario expects and its named checks."""
    expect = scenario.get("expect", {})
    # A slot in the wrong place shows up as the wrong method, by name.
    unimplemented = [e["call"] for e in log.entries if e.get("unimplemented")]
    check(not unimplemented, f"only methods the stand-in plays were called (also called: {unimplemented})")
    overreleased = [e["call"] for e in log.entries if "error" in e and e.get("call")]
    check(not overreleased, f"no object released more often than referenced ({overreleased})")
    waited = [e["for"] for e in log.events("wait_for_timed_out")]
    check(not waited, f"every step that waits saw what it waited for (in vain: {waited})")
    unplayed = [e.get("do") or e.get("why") for e in log.events("step_unknown") + log.events("step_skipped")]
    check(not unplayed, f"every step of the scenario was played (not: {unplayed})")
    check(status == expect.get("status", 0), f"exit status {status}, expected {expect.get('status', 0)}")
    for text in expect.get("stderr_contains", []):
        check(text in report, f"stderr has {text!r}")
    if "stderr" in expect and expect["stderr"] == "":
        check(report == "", "nothing on stderr")
    for name in expect.get("calls", []):
        check(log.calls(name) or log.events(name), f"{name} happened")
    for name in expect.get("absent", []):
        check(not log.calls(name) and not log.events(name), f"{name} did not happen")
    if "opened" in expect:
        opened = read_opened(opened_path)
        # Each hand-over starts a program of its own: they may finish in any order.
        check(sorted(opened) == sorted(expect["opened"]),
              f"the default browser and mail program were asked to open {expect['opened']}, once each ({opened})")
    for name in scenario.get("checks", []):
        CHECKS[name](log, args)
    # The runtime is there: the missing-runtime dialog never comes up.
    check(dialogs == 0, "no dialog titled \"Error\" appeared")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("state")
    parser.add_argument("exe")
    parser.add_argument("dll")
    parser.add_argument("scenario")
    parser.add_argument("--work", required=True)
    parser.add_argument("--loader-page")
    parser.add_argument("--recorder", required=True)
    args = parser.parse_args()

    with open(args.scenario) as f:
        scenario = json.load(f)
    test = scenario.get("test", {})
    version_folder, dll_folder = lay_out_runtime(args.work, args.dll, args.scenario)
    log_path = os.path.join(dll_folder, "standin.log")
    args.dll_folder = dll_folder
    # Files already in the folder the stand-in's downloads go to.
    for name, content in test.get("download_files", {}).items():
        os.makedirs(os.path.join(dll_folder, "Downloads"), exist_ok=True)
        with open(os.path.join(dll_folder, "Downloads", name), "w") as f:
            f.write(content)

    # Variables the scenario sets; "<work>" stands for the work folder.
    args.variables = {k: v.replace("<work>", windows_path(args.work)) for k, v in test.get("variables", {}).items()}
    extra = dict(args.variables)
    channel = test.get("channel", "variable")
    if channel == "variable":
        extra["WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"] = windows_path(version_folder)
    env_state = wine_load(args.state)
    env = wine_environ(env_state, extra)
    dpi = test.get("dpi")
    if channel == "registry":
        wine_reg(env, "add", CLIENT_STATE, "/v", "EBWebView", "/t", "REG_SZ", "/d", windows_path(version_folder),
            "/reg:32", "/f")
        wine_reg(env, "add", CLIENTS, "/v", "pv", "/t", "REG_SZ", "/d", VERSION, "/reg:32", "/f")
    # Administrators' policies, as the value named after the executable.
    args.policies = {k: v.replace("<work>", windows_path(args.work)) for k, v in test.get("policies", {}).items()}
    for setting, value in args.policies.items():
        wine_reg(env, "add", POLICIES + "\\" + setting, "/v", os.path.basename(args.exe), "/t", "REG_SZ", "/d", value, "/f")
    if dpi:
        wine_set_dpi(env_state, dpi)
    # Nothing a test opens leaves the prefix: the recorder plays the browser.
    opened_path, replaced = register_recorder(env, args.work, args.recorder)
    # The stand-in's wait_for_opened step reads the recorder's file.
    env["STANDIN_OPENED_FILE"] = windows_path(opened_path)

    stderr = tempfile.TemporaryFile()
    status = None
    shot = None
    try:
        proc = subprocess.Popen(["wine", args.exe], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=stderr, start_new_session=True)
        # Watches for the missing-runtime dialog while the executable runs.
        dialogs = 0
        deadline = time.monotonic() + test.get("timeout", 120)
        while proc.poll() is None and time.monotonic() < deadline:
            dialogs += window_titled(env, "Error") is not None
            time.sleep(0.25)
        if proc.poll() is None:
            shot = screenshot(env["DISPLAY"], os.path.join(args.work, "timeout.png"))
            kill_group(proc)
            status = "timeout"
        else:
            status = proc.returncode
        stderr.seek(0)
        report = stderr.read().decode(errors="replace")
        log = Log(log_path)
        log.scenario_path = args.scenario
        print(f"exit status {status}; {len(log.entries)} log entries ({log_path})")
        if report:
            print("stderr:\n" + report)

        check_run(log, args, scenario, status, report, opened_path, dialogs)
        print("PASS")
        return 0
    except Failed as e:
        print(f"FAIL: {e}", file=sys.stderr)
        print("screenshot:", shot or screenshot(env["DISPLAY"], os.path.join(args.work, "failure.png")), file=sys.stderr)
        return 1
    finally:
        set_open_commands(env, args.work, replaced)
        if dpi:
            wine_set_dpi(env_state, 96)
        for setting in args.policies:
            wine_reg(env, "delete", POLICIES + "\\" + setting, "/f", check_rc=False)
        if channel == "registry":
            for key in (CLIENT_STATE, CLIENTS):
                wine_reg(env, "delete", key, "/reg:32", "/f", check_rc=False)


if __name__ == "__main__":
    sys.exit(main())
