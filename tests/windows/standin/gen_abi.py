#!/usr/bin/env python3
"""Writes the stand-in runtime's interface tables from the WebView2 reference.

  gen_abi.py OUT.hpp OUT.cpp REFERENCE.md [SUPPLEMENT.md ...]

The reference (tests/data/webview2-abi.md, then its supplements) lists, per
interface, its IID, its base and a table of its own slots: number, method
name, parameters (direction, type, name). An interface whose base is not
IUnknown starts with its base's slots (the base is listed before it).
Interfaces that only appear as parameter types are listed with their IID and
method count; of those, the one-method handlers get the reference's common
handler shape, Invoke(sender, args), and the other slots are named by number.

For every interface this writes a C-style vtable struct whose fields are the
reference's method names in slot order, the interface struct
{ const Vtbl* lpVtbl; }, its IID, and a function filling a vtable with stubs:
each stub logs "<Interface>::<Method>" through standin_unimplemented() and
answers E_NOTIMPL. The stand-in then sets the slots it plays by name, so a
caller that reaches the wrong slot meets another method's name in the log.
"""
import re
import sys

SECTION = re.compile(r"^### (ICoreWebView2\w*)\s*$")
IID = re.compile(r"^- IID: `\{([0-9A-Fa-f-]+)\}`")
BASE = re.compile(r"^- Base: `(\w+)`")
ROW = re.compile(r"^\|\s*(\d+)\s*\|\s*`(\w+)`\s*\|(.*)\|\s*`(\w+)`\s*\|\s*$")
PARAM = re.compile(r"^(in|out)\s+`([^`]+)`\s+(\w+)$")
FORWARD = re.compile(r"^\|\s*`(ICoreWebView2\w*)`\s*\|\s*`\{([0-9A-Fa-f-]+)\}`\s*\|\s*`IUnknown`\s*\|\s*(\d+)\s*\|\s*$")


class Interface:
    def __init__(self, name):
        self.name = name
        self.iid = None
        self.slots = []  # (slot, method, [(type, name)], return type)


def parse(text, interfaces):
    current = None
    for line in text.splitlines():
        m = SECTION.match(line)
        if m:
            current = Interface(m.group(1))
            interfaces[current.name] = current
            continue
        if line.startswith("## ") or line.startswith("### "):
            current = None
        m = FORWARD.match(line)
        if m and m.group(1) not in interfaces:
            forward = Interface(m.group(1))
            forward.iid = m.group(2)
            count = int(m.group(3))
            for i in range(count):
                slot = 3 + i
                if count == 1 and forward.name.endswith("Handler"):
                    params = [("ICoreWebView2*", "sender"), ("IUnknown*", "args")]
                    forward.slots.append((slot, "Invoke", params, "HRESULT"))
                else:
                    forward.slots.append((slot, f"slot{slot}", [], "HRESULT"))
            interfaces[forward.name] = forward
            continue
        if current is None:
            continue
        m = IID.match(line)
        if m:
            current.iid = m.group(1)
            continue
        m = BASE.match(line)
        if m and m.group(1) != "IUnknown":
            if m.group(1) not in interfaces:
                raise SystemExit(f"{current.name}: its base {m.group(1)} is not listed before it")
            current.slots = list(interfaces[m.group(1)].slots)
            continue
        m = ROW.match(line)
        if m:
            slot, method, params_text, returns = int(m.group(1)), m.group(2), m.group(3).strip(), m.group(4)
            params = []
            if params_text not in ("—", "-", ""):
                for part in params_text.split(";"):
                    p = PARAM.match(part.strip())
                    if not p:
                        raise SystemExit(f"{current.name}::{method}: cannot read parameter {part.strip()!r}")
                    params.append((p.group(2), p.group(3)))
            current.slots.append((slot, method, params, returns))


def check(interfaces):
    for iface in interfaces.values():
        if iface.iid is None:
            raise SystemExit(f"{iface.name}: no IID")
        expected = 3
        for slot, method, _, _ in iface.slots:
            if slot != expected:
                raise SystemExit(f"{iface.name}::{method}: slot {slot}, expected {expected}")
            expected += 1


def guid_initialiser(iid):
    parts = iid.split("-")
    data4 = parts[3] + parts[4]
    bytes_ = ", ".join("0x" + data4[i:i + 2].lower() for i in range(0, 16, 2))
    return f"{{0x{parts[0].lower()}, 0x{parts[1].lower()}, 0x{parts[2].lower()}, {{{bytes_}}}}}"


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    interfaces = {}
    for reference in sys.argv[3:]:
        with open(reference, encoding="utf-8") as f:
            parse(f.read(), interfaces)
    check(interfaces)
    required = ["ICoreWebView2Environment", "ICoreWebView2Controller", "ICoreWebView2", "ICoreWebView2Settings"]
    for name in required:
        if name not in interfaces:
            raise SystemExit(f"the reference lacks {name}")

    types = set()
    for iface in interfaces.values():
        for _, _, params, _ in iface.slots:
            for t, _ in params:
                types.add(t.rstrip("*").strip())
    enums = sorted(t for t in types if t.startswith("COREWEBVIEW2_"))
    undeclared = sorted(t for t in types if t.startswith("ICoreWebView2") and t not in interfaces)

    h = ["// Generated by gen_abi.py from the WebView2 reference; do not edit.", "#pragma once", "",
         "#include <windows.h>", "#include <objidl.h>", "#include <oaidl.h>", "#include <eventtoken.h>",
         "#include <cstdint>", "", "namespace standin {", ""]
    for e in enums:
        h.append(f"typedef std::int32_t {e};")
    h.append("")
    for name in sorted(interfaces):
        h.append(f"struct {name};")
    for name in undeclared:
        h.append(f"struct {name};")
    h.append("")
    h.append("// Called by every stub with \"<Interface>::<Method>\".")
    h.append("void standin_unimplemented(const char* method);")
    h.append("")
    cpp = ["// Generated by gen_abi.py from the WebView2 reference; do not edit.",
           '#include "standin_abi.hpp"', "", "namespace standin {", "namespace {", ""]
    for name in sorted(interfaces):
        iface = interfaces[name]
        h.append(f"struct {name}Vtbl {{")
        h.append(f"  HRESULT(STDMETHODCALLTYPE* QueryInterface)({name}* self, REFIID riid, void** object);")
        h.append(f"  ULONG(STDMETHODCALLTYPE* AddRef)({name}* self);")
        h.append(f"  ULONG(STDMETHODCALLTYPE* Release)({name}* self);")
        for slot, method, params, returns in iface.slots:
            args = "".join(f", {t} {n}" for t, n in params)
            h.append(f"  {returns}(STDMETHODCALLTYPE* {method})({name}* self{args});  // slot {slot}")
        h.append("};")
        h.append(f"struct {name} {{")
        h.append(f"  const {name}Vtbl* lpVtbl;")
        h.append("};")
        h.append(f"inline constexpr GUID IID_{name} = {guid_initialiser(iface.iid)};")
        h.append(f"inline constexpr int kSlots_{name} = {3 + len(iface.slots)};")
        h.append(f"// Every slot a stub that logs its name and answers E_NOTIMPL (AddRef/Release: 1).")
        h.append(f"{name}Vtbl stub_vtable_{name}();")
        h.append("")

        cpp.append(f"HRESULT STDMETHODCALLTYPE {name}_QueryInterface({name}*, REFIID, void** object) {{")
        cpp.append(f'  standin_unimplemented("{name}::QueryInterface");')
        cpp.append("  if (object) *object = nullptr;")
        cpp.append("  return E_NOINTERFACE;")
        cpp.append("}")
        cpp.append(f"ULONG STDMETHODCALLTYPE {name}_AddRef({name}*) {{ return 1; }}")
        cpp.append(f"ULONG STDMETHODCALLTYPE {name}_Release({name}*) {{ return 1; }}")
        for slot, method, params, returns in iface.slots:
            args = "".join(f", {t}" for t, _ in params)
            cpp.append(f"{returns} STDMETHODCALLTYPE {name}_{method}({name}*{args}) {{")
            cpp.append(f'  standin_unimplemented("{name}::{method}");')
            cpp.append("  return E_NOTIMPL;")
            cpp.append("}")
        cpp.append("")
    cpp.append("}  // namespace")
    cpp.append("")
    for name in sorted(interfaces):
        iface = interfaces[name]
        cpp.append(f"{name}Vtbl stub_vtable_{name}() {{")
        cpp.append(f"  {name}Vtbl v{{}};")
        cpp.append(f"  v.QueryInterface = {name}_QueryInterface;")
        cpp.append(f"  v.AddRef = {name}_AddRef;")
        cpp.append(f"  v.Release = {name}_Release;")
        for _, method, _, _ in iface.slots:
            cpp.append(f"  v.{method} = {name}_{method};")
        cpp.append("  return v;")
        cpp.append("}")
        cpp.append("")
    cpp.append("}  // namespace standin")
    h.append("}  // namespace standin")
    for path, lines in ((sys.argv[1], h), (sys.argv[2], cpp)):
        text = "\n".join(lines) + "\n"
        try:
            with open(path, encoding="utf-8") as f:
                if f.read() == text:
                    continue
        except FileNotFoundError:
            pass
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    main()
