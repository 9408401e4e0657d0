#!/usr/bin/env python3
"""The judges of scripts/engine_long_runs on reports made here, whose faults are known as they
are made: pages laid out for real, or with a head before every line; moments solved again
after rules that changed what they ask of a link, or after rules that left every link as
before. Then, given a qorsim program, its run of the script's generated town over two days,
judged the same way: one solve a moment though three pumps that cannot lift to their tanks
are shut and opened again by their rules at every moment.

usage: test_engine_long_runs.py [QORSIM]
"""
import importlib.machinery
import importlib.util
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "scripts", "engine_long_runs")


def load():
    loader = importlib.machinery.SourceFileLoader("engine_long_runs", SCRIPT)
    spec = importlib.util.spec_from_loader("engine_long_runs", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


LR = load()
RULE = "=" * 78


def heading(lines):
    first = "ENGINE 1.0  a run of something                            run 2026-01-01 00:00"
    return [first, RULE] + ["Item %d ........: value %d" % (i, i) for i in range(lines - 3)] + [RULE]


def laid_out(head, body, page, how):
    """The report's text: `head` once, then `body` on real pages of `page` lines, or each
    line after the whole heading again ("whole") or after a short head ("short")."""
    out, on_page, number = list(head), len(head), 1
    for line in body:
        if how == "pages" and on_page < page:
            out.append(line)
            on_page += 1
            continue
        number += 1
        out += ["\f" + head[0] + "  page %d" % number, RULE] if how != "whole" else ["\f" + head[0]] + head[1:]
        out.append(line)
        on_page = 3
    return "\r\n".join(out) + "\r\n"


def judged(text, page, by_nature=0):
    with tempfile.NamedTemporaryFile("wb", delete=False) as f:
        f.write(text.encode("latin-1"))
    try:
        r = LR.read_report(f.name)
    finally:
        os.remove(f.name)
    r["page_size"] = page
    return r, LR.report_faults("run", r, by_nature)


def check_pages(failures):
    for page in (11, 12, 20, 55):
        for head_lines in (5, 27, 60):
            for count in (0, 1, 5, 50, 333):
                body = ["%02d:%02d  balanced after 2 trials" % (i // 4, 15 * (i % 4)) for i in range(count)]
                for how in ("pages", "whole", "short"):
                    _, faults = judged(laid_out(heading(head_lines), body, page, how), page)
                    told = any("page heads" in f for f in faults)
                    # One or two lines cannot tell a head a page from a head a line.
                    want = how != "pages" and count >= 5
                    if told != want:
                        failures.append("pages %s, page %d, heading %d, %d lines: told %s" %
                                        (how, page, head_lines, count, faults))


RULE_FORMS = ["LINK {l} {s} IF NODE T1 BELOW 1.5", "IF NODE T2 ABOVE 3 THEN LINK {l} {s}",
              "AT TIME 3 HOURS LINK {l} {s}", "LINK {l} {s} AT TIME 4", "LINK {l} {s} IF LINK {o} ABOVE 5",
              "IF LINK {o} BELOW 2 THEN LINK {l} {s}"]


def moments_made(rng, plant):
    """Report lines of 40 moments and the clocks of those solved again with nothing changed:
    at a moment, rounds of rules, each followed by a solve; a round after the first solve
    changes what some link is asked, but where planted it only shuts and opens again a link
    as it was asked, or holds no rule at all."""
    links, held = ["PU1", "PU2", "V3"], {}
    lines, planted = [], set()
    for m in range(40):
        clock = "%02d:%02d" % (m // 4, 15 * (m % 4))
        for solve in range(rng.choice([1, 1, 2, 3])):
            bad = solve > 0 and plant and rng.random() < 0.3
            acts = []
            for _ in range(rng.choice([0, 1, 2]) if solve == 0 or not bad else 0):
                link = rng.choice(links)
                acts.append((link, rng.choice(["OPEN", "CLOSED"])))
            if solve > 0 and not bad:
                link = rng.choice(links)
                acts.append((link, "CLOSED" if held.get(link) == "OPEN" else "OPEN"))
            if bad and rng.random() < 0.5 and held:
                link = rng.choice(sorted(held))
                acts += [(link, "CLOSED" if held[link] == "OPEN" else "OPEN"), (link, held[link])]
            for link, setting in acts:
                other = rng.choice([x for x in links if x != link])
                text = rng.choice(RULE_FORMS).format(l=link, s=setting, o=other)
                lines.append("    rule %d acts: %s" % (rng.randint(1, 44), text))
                held[link] = setting
            if bad:
                planted.add(clock)
            lines.append("%s  balanced after %d trials" % (clock, rng.randint(1, 9)))
            lines += rng.choice([[], ["*** WARNING t=%s: tank T1 is full" % clock], ["    PU1 open -> closed"]])
    return lines, planted


def check_solves(failures):
    for seed in range(300):
        rng = random.Random(seed)
        plant = seed % 2 == 1
        body, planted = moments_made(rng, plant)
        r, faults = judged(laid_out(heading(27), body, 55, "pages"), 55)
        if set(r["unexplained"]) != planted:
            failures.append("seed %d: moments told %s, planted %s" % (seed, sorted(r["unexplained"]), sorted(planted)))
        if bool(planted) != any("solved again" in f for f in faults):
            failures.append("seed %d: faults %s" % (seed, faults))
        if planted and judged(laid_out(heading(27), body, 55, "pages"), 55, by_nature=1)[1]:
            failures.append("seed %d: a network with a percentage rule judged as one without" % seed)


def check_town(program, failures):
    with tempfile.TemporaryDirectory() as folder:
        project = LR.town(folder, hours=48)
        LR.SAME.set_ini_line(os.path.join(folder, "QORSIM.INI"), "PAGESIZE", "  %d" % LR.WEEK_PAGE_LINES)
        nodes, pumps, storage, rules, _ = LR.counts(folder, project)
        if (nodes, pumps, storage, rules) != (407, 22, 22, 44):
            failures.append("town of %d nodes, %d pumps, %d tanks, %d rules" % (nodes, pumps, storage, rules))
        done = subprocess.run([program, project, "$", "$$"], cwd=folder, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, check=False)
        if done.returncode != 0:
            failures.append("town run failed (%d)" % done.returncode)
            return
        r = LR.read_report(os.path.join(folder, "$"))
        r["page_size"] = LR.WEEK_PAGE_LINES
        failures += ["town: " + f for f in LR.report_faults("town", r, 0)]
        text = open(os.path.join(folder, "$"), "rb").read().decode("latin-1")
        # What the town is made for: pumps shut for the head while both their rules hold.
        if "cannot deliver the head" not in text or len(r["moments"]) < 48 * 4:
            failures.append("town: no pump shut for the head, or %d moments" % len(r["moments"]))


def main():
    failures = []
    check_pages(failures)
    check_solves(failures)
    if len(sys.argv) > 1:
        check_town(os.path.abspath(sys.argv[1]), failures)
    for f in failures[:20]:
        print("FAIL " + f)
    print("engine_long_runs judges: " + ("%d failures" % len(failures) if failures else "all as made"))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
