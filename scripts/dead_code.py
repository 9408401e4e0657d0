#!/usr/bin/env python3
"""Lists the functions of src/ and engine/ that nothing in the product calls.

A cross-reference keyed by qualified name: every function defined in the product (found
with universal-ctags) is one entry per class or namespace (`profile::Sections` apart from
`cModel::Sections`, the free `BrowseForFolder` apart from the port's member), and each
place its name occurs in the product's code and in tests/, bench/ and fuzz/ (comments
left out) is given to the entries it can mean:
  - `Class::Name`, `space::Name`: the entries whose scope ends so (or a base's member);
  - `object.Name`, `pointer->Name`: the member of the class the object is declared with in
    the file or its header (or a base's), else every member function of that name;
  - a bare `Name` inside a member function of a class: that class's member (or a base's)
    where there is one, else the free functions of that name, those of the enclosing
    namespaces first;
  - a string that is a name ("Refresh", for a call by name): every entry of that name.
Its own declarations and its own body (a recursive call) do not count for a function. An
object whose type is not declared where it is used (a call's result, `auto`, a member of
another file's class) is not typed: members of one name in several classes, called
through it, are counted together.
Overloads share an entry, so one used overload keeps them all; virtual functions are
reached through their base and are left out (a member is virtual where it or a base's
member of its name says so), as are constructors, destructors and operators. An allocator's
hooks (`construct`, `destroy`, `allocate`, `deallocate` of a class derived from
std::allocator) are called by the containers through std::allocator_traits: they count as
used where the product names the class as a container's allocator (`vector<T, Alloc<T>>`).

Prints two lists, "called nowhere" and "called only from tests", one function a line with
the place it is defined. A function that is meant to stay unused carries the word
KEEP-UNUSED in a comment on the line above its definition (the reason after it) and is not
listed; a third list, "kept with an untrue reason", names a KEEP-UNUSED whose function the
product does call, or whose reason gives tests that do not call it. The exit status is 1 when any list is not empty.

Two kinds of test-only functions are counted apart and do not fail the census: the
platform's test doubles (the files of TEST_SUPPORT, which tests use to answer dialogs) and
const member functions, through which tests read the state of a window or an object without
changing it. --all lists them too; --kept lists every KEEP-UNUSED function with its reason.
usage: dead_code.py [--all] [--kept] [root]
"""
import bisect
import json
import os
import re
import subprocess
import sys
from collections import defaultdict

PRODUCT = ("src", "engine")
TESTS = ("tests", "bench", "fuzz")
SOURCE = re.compile(r".*\.(cpp|h)$")
# Called by the framework or the runtime, not by name from our code.
FRAMEWORK = {"main", "qt_metacall", "qt_metacast", "metaObject", "LLVMFuzzerTestOneInput"}
KEEP = "KEEP-UNUSED"
TEST_SUPPORT = ("src/platform/recording_ui.", "src/platform/qt/modal_script.")
OUTER = ("pelmo",)  # the product's own namespace, left out of the names shown
CLASS_KINDS = ("class", "struct", "union")
ALLOCATOR_HOOKS = {"construct", "destroy", "allocate", "deallocate"}

TOKEN = re.compile(
    r'(?P<comment>//[^\n]*|/\*.*?(?:\*/|\Z))'
    r'|(?P<raw>(?:u8|[uUL])?R"(?P<delim>[^()\\\s]{0,16})\(.*?\)(?P=delim)")'
    r'|(?P<string>"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\')'
    r'|(?P<word>[A-Za-z_]\w*)', re.S)
QUALIFIER = re.compile(r"((?:[A-Za-z_]\w*\s*(?:<[^<>;{}()]*>)?\s*::\s*)+)$")
MEMBER = re.compile(r"(?:\.|->)\s*(?:template\s+)?$")
# The object before a member access, where it is a plain name ("list" of "list.Clear()").
OBJECT = re.compile(r"(?<![\w.>:)\]])([A-Za-z_]\w*)\s*$")
# A string that is a function's name, as a call by name passes it ("Refresh", "Refresh()").
BY_NAME = re.compile(r'"([A-Za-z_]\w*)(?:\([^()"]*\))?"$')


def sources(root, folders):
    for top in folders:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if SOURCE.match(name):
                    yield os.path.relpath(os.path.join(folder, name), root)


def tags(root, files):
    cmd = ["ctags", "--output-format=json", "--fields=+neKSZi", "--fields-C++=+{properties}",
           "--kinds-C++=fpcsu", "--language-force=C++", "-f", "-"] + list(files)
    out = subprocess.run(cmd, cwd=root, capture_output=True, text=True, check=True).stdout
    return [json.loads(line) for line in out.splitlines() if line.startswith("{")]


def scope_parts(tag, kind_scope=True):
    """The scope of a tag as a list, its anonymous namespaces named after the file."""
    scope = tag.get("scope", "") if kind_scope else tag
    parts = []
    for part in scope.split("::"):
        if not part:
            continue
        parts.append(f"<{tag['path']}>" if part.startswith("__anon") else part)
    return parts


def shown(parts):
    return [p for p in parts if not p.startswith("<")]


class Index:
    """The product's functions by qualified name, its classes and their bases."""

    def __init__(self, product_tags, test_tags):
        self.functions = {}  # key -> {"name", "scope", "member", "tags", "virtual"}
        self.by_name = defaultdict(list)  # name -> keys
        self.classes = {}  # class key (tuple) -> bases as written
        self.members = defaultdict(dict)  # class key -> name -> function key
        self.bodies = defaultdict(list)  # path -> definitions (line, end, scope tuple, kind)
        for tag in product_tags + test_tags:
            if tag["kind"] in CLASS_KINDS:
                self.classes[tuple(scope_parts(tag)) + (tag["name"],)] = [
                    re.sub(r"<.*", "", b).strip() for b in tag.get("inherits", "").split(",") if b.strip()]
            elif tag["kind"] == "function":
                self.bodies[tag["path"]].append((tag["line"], tag.get("end", tag["line"]),
                                                 tuple(scope_parts(tag)), tag.get("scopeKind", "")))
        for tag in product_tags:
            name = tag["name"]
            if tag["kind"] not in ("function", "prototype"):
                continue
            scope = tuple(scope_parts(tag))
            if name.startswith(("operator", "~", "__anon")) or (scope and name == scope[-1]):
                continue
            key = scope + (name,)
            entry = self.functions.get(key)
            if entry is None:
                entry = self.functions[key] = {"name": name, "scope": scope, "tags": [], "virtual": False,
                                               "member": tag.get("scopeKind", "") in CLASS_KINDS}
                self.by_name[name].append(key)
            entry["tags"].append(tag)
            props = tag.get("properties", "")
            if any(p in props for p in ("virtual", "override", "pure")):
                entry["virtual"] = True
            if entry["member"]:
                self.members[scope][name] = key
        for path in self.bodies:
            self.bodies[path].sort()
        # A member that overrides a base's virtual member is virtual too.
        for key, entry in self.functions.items():
            if entry["member"] and not entry["virtual"]:
                for base in self.ancestors(entry["scope"]):
                    other = self.members.get(base, {}).get(entry["name"])
                    if other and self.functions[other]["virtual"]:
                        entry["virtual"] = True
                        break

    def find_class(self, name, near):
        """The class key a base or qualifier names, looked up from the scope `near`."""
        parts = tuple(p for p in name.split("::") if p)
        for depth in range(len(near), -1, -1):
            key = tuple(near[:depth]) + parts
            if key in self.classes:
                return key
        matches = [k for k in self.classes if k[-len(parts):] == parts]
        return matches[0] if len(matches) == 1 else None

    def ancestors(self, cls, seen=None):
        seen = set() if seen is None else seen
        for base in self.classes.get(cls, []):
            found = self.find_class(base, cls[:-1])
            if found and found not in seen:
                seen.add(found)
                yield found
                yield from self.ancestors(found, seen)

    def member_of(self, cls, name):
        """Keys of a member `name` of the class or its bases, or of the classes it is nested in."""
        while cls:
            if cls in self.classes or cls in self.members:
                for c in [cls] + list(self.ancestors(cls)):
                    key = self.members.get(c, {}).get(name)
                    if key:
                        return [key]
            cls = cls[:-1]
        return []

    def enclosing(self, path, line):
        """(scope, scope kind, path) of the innermost function definition holding a line, or None."""
        best = None
        for start, end, scope, kind in self.bodies.get(path, ()):
            if start > line:
                break
            if line <= end and kind != "function":  # a lambda's scope is the function around it
                best = (scope, kind, path)
        return best


def resolve(index, name, qualifier, member, in_string, where, types=None):
    """The function keys a word can mean."""
    keys = index.by_name[name]
    if in_string:
        return keys
    if qualifier is not None:
        q = tuple(p for p in re.sub(r"<[^<>]*>", "", qualifier).replace(" ", "").split("::") if p)
        found = [k for k in keys if shown(list(k[:-1]))[-len(q):] == list(q)] if q else \
            [k for k in keys if not shown(list(k[:-1]))]
        if found:
            return found
        cls = index.find_class("::".join(q), ()) if q else None
        return index.member_of(cls, name) if cls else []
    if member:
        members = [k for k in keys if index.functions[k]["member"]]
        if member is not True and types is not None:
            # The classes the object is declared with in this file (or its header): their
            # member of the name, or a base's; any member where none has it.
            narrowed = {k for cls in types.get(member, ()) for k in index.member_of(cls, name)}
            if narrowed:
                return sorted(narrowed)
        return members
    if where is not None:
        scope, kind, _ = where
        if kind in CLASS_KINDS:
            own = index.member_of(scope, name)
            if own:
                return own
    free = [k for k in keys if not index.functions[k]["member"]]
    if where is not None:
        # As the compiler looks a name up: the innermost namespace around the use that has
        # a function of that name wins; an anonymous namespace is its file's alone.
        path, space = where[2], shown(list(where[0]))
        visible = [k for k in free if all(p == f"<{path}>" for p in k[:-1] if p.startswith("<"))
                   and shown(list(k[:-1])) == space[: len(shown(list(k[:-1])))]]
        if visible:
            depth = max(len(shown(list(k[:-1]))) for k in visible)
            return [k for k in visible if len(shown(list(k[:-1]))) == depth]
    return free or keys


def occurrences(root, path, index):
    """(name, line, qualifier, member access?, in a string?) for each word that names a
    function of the product, comments left out (the strings first)."""
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        text = f.read()
    lines = [0] + [m.end() for m in re.finditer("\n", text)]
    # The code with its comments and strings blanked (same length), for what stands before
    # a word: a full stop that ends a comment is no member access.
    code = list(text)
    words = []
    for m in TOKEN.finditer(text):
        kind = m.lastgroup
        if kind == "word":
            if m.group("word") in index.by_name:
                words.append(m)
            continue
        for i in range(m.start(), m.end()):
            if code[i] != "\n":
                code[i] = " "
        named = BY_NAME.match(m.group(0)) if kind == "string" else None
        if named and named.group(1) in index.by_name:
            yield named.group(1), bisect.bisect_right(lines, m.start()), None, False, True
    code = "".join(code)
    for m in words:
        before = code[max(0, m.start() - 160) : m.start()]
        if before.rstrip().endswith("~"):
            continue
        q = QUALIFIER.search(before)
        member = MEMBER.search(before)
        if member:
            obj = OBJECT.search(before[: member.start()])
            member = obj.group(1) if obj else True
        yield m.group("word"), bisect.bisect_right(lines, m.start()), (q.group(1) if q else None), member, False


# A declaration "Type name", "Type* name", "Type<...>& name", "std::unique_ptr<Type> name",
# "auto* name = new Type", "auto name = std::make_unique<Type>(".
DECLARATION = re.compile(
    r"\b(?:(?:std::)?(?:unique_ptr|shared_ptr)|QPointer)<\s*([A-Za-z_][\w:]*)\s*>\s*[*&]{0,2}\s*([A-Za-z_]\w*)\s*(?=[;=,)({\[])"
    r"|\bauto\s*[*&]{0,2}\s*([A-Za-z_]\w*)\s*=\s*(?:new\s+|(?:std::)?make_(?:unique|shared)<)([A-Za-z_][\w:]*)"
    r"|\b(auto|[A-Za-z_][\w:]*)\s*(?:<[^<>;{}()]*>)?\s*(?:const\s*)?[*&]{0,2}\s*(?:const\s+)?([A-Za-z_]\w*)"
    r"\s*(?=[;=,)({\[])")


INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def own_includes(root, path):
    """The project's headers a file includes by a quoted name (beside it, from src/ or from
    the root), as paths from the root: a class split over several files declares its members'
    objects in the header they share."""
    full = os.path.join(root, path)
    if not os.path.isfile(full):
        return []
    with open(full, encoding="utf-8", errors="replace") as f:
        text = f.read()
    found = []
    for name in INCLUDE.findall(text):
        for base in (os.path.dirname(path), "src", ""):
            candidate = os.path.normpath(os.path.join(base, name))
            if os.path.isfile(os.path.join(root, candidate)):
                found.append(candidate)
                break
    return found


def declared_types(root, path, index, cache):
    """name -> the class keys a name is declared with in a file and its header, or None for
    a name also declared with a type that is no class of ours (or `auto`)."""
    if path in cache:
        return cache[path]
    names = {k[-1] for k in index.classes}
    found, unknown = defaultdict(set), set()
    files = [path] + ([path[:-4] + ".h"] if path.endswith(".cpp") else []) + own_includes(root, path)
    for name in dict.fromkeys(files):
        full = os.path.join(root, name)
        if not os.path.isfile(full):
            continue
        with open(full, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for m in DECLARATION.finditer(text):
            if m.group(2):
                type_name, var = m.group(1), m.group(2)
            elif m.group(3):
                type_name, var = m.group(4), m.group(3)
            else:
                type_name, var = m.group(5), m.group(6)
            last = type_name.split("::")[-1]
            if type_name == "auto":
                unknown.add(var)
            elif last in names:
                cls = index.find_class(type_name, ())
                if cls:
                    found[var].add(cls)
                else:
                    unknown.add(var)
    cache[path] = {var: types for var, types in found.items() if var not in unknown}
    return cache[path]


def allocator_in_use(root, product, index, entry):
    """Whether an entry is an allocator's hook whose class the product gives a container as
    its allocator, so that the standard library calls it."""
    scope = entry["scope"]
    if not entry["member"] or entry["name"] not in ALLOCATOR_HOOKS:
        return False
    if "std::allocator" not in index.classes.get(scope, ()):
        return False
    as_argument = re.compile(r"\b[A-Za-z_][\w:]*\s*<[^;{}<>]*,\s*" + re.escape(scope[-1]) + r"\s*<")
    for path in product:
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            if as_argument.search(f.read()):
                return True
    return False


def census(root):
    product = list(sources(root, PRODUCT))
    tests = list(sources(root, TESTS))
    index = Index(tags(root, product), tags(root, tests))
    # Where each function is declared or defined: the first occurrence of its name on each
    # tag's line is the declaration, not a use; its body is its own.
    declared = defaultdict(set)  # (path, line) -> names declared there
    bodies = defaultdict(list)  # key -> (path, first, last)
    for key, entry in index.functions.items():
        for tag in entry["tags"]:
            declared[(tag["path"], tag["line"])].add(entry["name"])
            if tag["kind"] == "function":
                bodies[key].append((tag["path"], tag["line"], tag.get("end", tag["line"])))
    used_product, used_tests = defaultdict(list), defaultdict(list)
    type_cache = {}
    for files, used in ((product, used_product), (tests, used_tests)):
        for path in files:
            seen_declaration = set()
            for name, line, qualifier, member, in_string in occurrences(root, path, index):
                if not in_string and name in declared.get((path, line), ()) and (line, name) not in seen_declaration:
                    seen_declaration.add((line, name))
                    continue
                where = None if in_string else index.enclosing(path, line)
                types = declared_types(root, path, index, type_cache) if isinstance(member, str) else None
                for key in resolve(index, name, qualifier, member, in_string, where, types):
                    if any(p == path and first <= line <= last for p, first, last in bodies[key]):
                        continue  # its own body
                    used[key].append((path, line))
    nowhere, tests_only, observers, kept_called, kept = [], [], [], [], []
    for key in sorted(index.functions, key=lambda k: (k[-1], k)):
        entry = index.functions[key]
        if entry["virtual"] or entry["name"] in FRAMEWORK:
            continue
        definitions = [t for t in entry["tags"] if t["kind"] == "function"]
        if not definitions:
            continue  # declared only (defined elsewhere under another form, or not at all)
        tag = definitions[0]
        label = "::".join(p for p in shown(list(entry["scope"])) if p not in OUTER)
        place = f"{tag['path']}:{tag['line']}: {label + '::' if label else ''}{entry['name']}"
        reason = next((r for r in (kept_reason(root, t) for t in definitions) if r is not None), None)
        if reason is not None:
            kept.append(f"{place}: {reason}")
            if used_product[key]:
                first = used_product[key][0]
                kept_called.append(f"{place}: called at {first[0]}:{first[1]}")
            elif re.search(r"\b(?:tests?|fixtures?|fuzz|benchmarks?)\b", reason) and not used_tests[key]:
                kept_called.append(f"{place}: kept for tests, fuzz targets or benchmarks that do not call it")
            continue
        if used_product[key] or allocator_in_use(root, product, index, entry):
            continue
        if not used_tests[key]:
            nowhere.append(place)
        elif tag["path"].startswith(TEST_SUPPORT) or ") const" in tag.get("pattern", "") \
                or "const" in tag.get("properties", ""):
            observers.append(place)
        else:
            tests_only.append(place)
    return nowhere, tests_only, observers, kept_called, kept


def kept_reason(root, tag):
    """The reason a KEEP-UNUSED mark gives in the comment right above a definition (or on its
    line), or None without a mark."""
    with open(os.path.join(root, tag["path"]), encoding="utf-8", errors="replace") as f:
        lines = f.read().split("\n")
    line = tag["line"] - 1
    block = [line]
    while block[0] > 0 and lines[block[0] - 1].lstrip().startswith(("//", "/*", "*")):
        block.insert(0, block[0] - 1)
    for n, i in enumerate(block):
        if KEEP in lines[i]:
            reason = [lines[i].split(KEEP, 1)[1].lstrip(": ").strip()]
            reason += [lines[j].strip().lstrip("/* ") for j in block[n + 1 : -1]]
            return " ".join(r for r in reason if r)
    return None


def main(root, flags):
    nowhere, tests_only, observers, kept_called, kept = census(root)
    if "--kept" in flags:
        print(f"kept unused, with their reasons ({len(kept)}):")
        for entry in kept:
            print("  " + entry)
    if "--all" in flags:
        print(f"read or driven only by tests, as they should be ({len(observers)}):")
        for entry in observers:
            print("  " + entry)
    print(f"called nowhere ({len(nowhere)}):")
    for entry in nowhere:
        print("  " + entry)
    print(f"called only from tests ({len(tests_only)}):")
    for entry in tests_only:
        print("  " + entry)
    print(f"kept with an untrue reason ({len(kept_called)}):")
    for entry in kept_called:
        print("  " + entry)
    return 1 if nowhere or tests_only or kept_called else 0


if __name__ == "__main__":
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    sys.exit(main(args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."),
                  [a for a in sys.argv[1:] if a.startswith("--")]))
