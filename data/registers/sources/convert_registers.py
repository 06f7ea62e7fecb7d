#!/usr/bin/env python3
"""Writes the general registers the program carries from the public data sets.

Run from anywhere:  python3 data/registers/sources/convert_registers.py
With --check nothing is written: the run fails when a shipped file differs
from what the inputs give.

Inputs (all UTF-8 CSV, one header line):
  public/   the public data sets as published (see README.md in this folder)
  program/  the rows the program carried before the public data sets were
            used; a code the public data lack is kept from here
Outputs: ../Gbanky.csv, ../GFinUrad.csv, ../Gobce.csv, ../GPravFrm.csv and
../GSvatky.csv in the program's register format: UTF-8 without a byte order
mark, LF line ends, a header line of field names, comma-separated, a value
quoted only when it holds a comma or a quote.

Every value written is a value of an input file; the only derived values are
the flags named in the functions below. The output is the same for the same
inputs (rows are sorted by their key), so a change of the shipped files shows
as a change of an input. The files are read and written only here, as UTF-8,
at the file boundary.
"""

import csv
import io
import re
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
PUBLIC = HERE / "public"
PROGRAM = HERE / "program"
OUT = HERE.parent
CHECK = "--check" in sys.argv[1:]
STALE = []

# The widths of the text fields of the register tables; a value that does not
# fit stops the conversion instead of being cut.
WIDTHS = {
    "Gbanky.csv": {"Kod": 4, "Zkratka": 4, "Nazev": 80},
    "GFinUrad.csv": {"Nazev": 50, "Misto": 25, "Matrika": 8},
    "Gobce.csv": {"PSC": 5, "Obec": 40, "Okres": 25},
    "GPravFrm.csv": {"PravniForma": 3, "Nazev": 110},
    "GSvatky.csv": {"Jmeno": 20},
}


def read(path):
    with open(path, encoding="utf-8", newline="") as f:
        return list(csv.DictReader(f, strict=True))


def write(name, header, rows):
    widths = WIDTHS[name]
    for row in rows:
        for field, width in widths.items():
            if len(row.get(field, "")) > width:
                sys.exit(f"{name}: {field} longer than {width}: {row[field]!r}")
        for value in row.values():
            if "\n" in value or "\r" in value:
                sys.exit(f"{name}: line break in a value: {value!r}")
    buf = io.StringIO()
    out = csv.writer(buf, lineterminator="\n", quoting=csv.QUOTE_MINIMAL)
    out.writerow(header)
    for row in rows:
        out.writerow([row.get(field, "") for field in header])
    target = OUT / name
    if CHECK:
        if not target.exists() or target.read_text(encoding="utf-8") != buf.getvalue():
            STALE.append(name)
    else:
        target.write_text(buf.getvalue(), encoding="utf-8", newline="")
    return len(rows)


def same_name(a, b):
    """Names equal apart from letter case, spaces and punctuation."""
    def fold(s):
        return re.sub(r"\W", "", s.casefold())
    return fold(a) == fold(b)


def banks():
    """The Czech National Bank's codes with its names. The abbreviation is no
    part of that list: it is kept from the program's row of the same code only
    where that row names the same bank (same_name); a code the CNB no longer
    lists is kept from the program's rows as it was."""
    program = {r["Kod"]: r for r in read(PROGRAM / "Gbanky.csv")}
    rows = {}
    for r in read(PUBLIC / "banky_cnb_aktualni.csv"):
        old = program.get(r["Kod"])
        abbr = old["Zkratka"] if old and same_name(old["Nazev"], r["Nazev"]) else ""
        rows[r["Kod"]] = {"Kod": r["Kod"], "Zkratka": abbr, "Nazev": r["Nazev"]}
    for code, old in program.items():
        rows.setdefault(code, dict(old))
    return write("Gbanky.csv", ["Kod", "Zkratka", "Nazev"], [rows[k] for k in sorted(rows)])


def tax_offices():
    """The tax offices valid from 2013 (c_ufo) with their seat and account
    matrix, and their workplaces (c_pracufo). The head office rows of the
    workplace list take the office's name where the Ministry of Finance gives
    the office's number in that numbering (k_ufo_vema), which also mends the
    head-office names the workplace list gets wrong; the Prague head office
    (2000) and the Specializovaný finanční úřad (4000) are added from the same
    statement. A workplace whose name the source marks as no real name is
    left out."""
    rows = {}
    by_vema = {}
    for r in read(PUBLIC / "fu_2013.csv"):
        rows[int(r["c_ufo"])] = {"CisloFU": r["c_ufo"], "Nazev": r["Nazev"], "Misto": r["Sidlo"],
                                 "Matrika": r["Matrika"]}
        if r["k_ufo_vema"]:
            by_vema[int(r["k_ufo_vema"])] = r["Nazev"]
        if r["c_ufo"] == "13":
            by_vema[4000] = r["Nazev"]
    for r in read(PUBLIC / "fu_uzemni_pracoviste_2013.csv"):
        if "not a real name" in r["Poznamka"]:
            continue
        code = int(r["c_pracufo"])
        rows[code] = {"CisloFU": r["c_pracufo"], "Nazev": by_vema.get(code, r["Nazev"])}
    for code, name in by_vema.items():
        rows.setdefault(code, {"CisloFU": str(code), "Nazev": name})
    header = ["CisloFU", "Nazev", "Misto", "Matrika"]
    return write("GFinUrad.csv", header, [rows[k] for k in sorted(rows)])


# Municipality names the program's rows had to shorten for want of space,
# with the name the Czech Post list gives the same municipality.
SHORTENED_MUNICIPALITIES = {
    "Brandýs nad Labem-St. Boleslav": "Brandýs nad Labem-Stará Boleslav",
}


def municipalities():
    """One row per post code and municipality (the Czech Post list gives one
    row per part of a municipality; the register holds municipalities) with
    its district. The main post office row of a post code is the program's
    own row of that code where it had one, otherwise the municipality whose
    name is the delivering post office's name without its number ("Jeseník 1"
    is delivered from Jeseník). Program rows the list lacks are kept; a name
    the program had shortened is replaced by the list's full name."""
    program = {}
    for r in read(PROGRAM / "Gobce.csv"):
        r = dict(r)
        r["Obec"] = SHORTENED_MUNICIPALITIES.get(r["Obec"], r["Obec"])
        program[(r["PSC"], r["Obec"])] = r
    program_codes = {psc for psc, _ in program}
    rows = {}
    for r in read(PUBLIC / "psc_casti_obci.csv"):
        key = (r["PSC"], r["NAZOBCE"])
        row = rows.setdefault(key, {"PSC": r["PSC"], "Obec": r["NAZOBCE"], "Okres": r["NAZOKRESU"],
                                    "HlavniPosta": "0"})
        if row["Okres"] != r["NAZOKRESU"]:
            sys.exit(f"Gobce.csv: {key} lies in two districts")
        post_place = re.sub(r" \d+$", "", r["NAZPOST"])
        if r["PSC"] in program_codes:
            main = key in program and program[key]["HlavniPosta"] == "1"
        else:
            main = r["NAZOBCE"] == post_place
        if main:
            row["HlavniPosta"] = "1"
    for key, old in program.items():
        rows.setdefault(key, dict(old))
    mains = {}
    for (psc, _), row in rows.items():
        if row["HlavniPosta"] == "1":
            mains[psc] = mains.get(psc, 0) + 1
    doubled = [psc for psc, n in mains.items() if n > 1]
    if doubled:
        sys.exit(f"Gobce.csv: post codes with two main post offices: {doubled[:10]}")
    return write("Gobce.csv", ["PSC", "Obec", "Okres", "HlavniPosta"], [rows[k] for k in sorted(rows)])


def legal_forms():
    """The legal forms of the statistical office's list with their names; the
    codes it lacks are kept from the program's rows."""
    rows = {r["Kod"]: {"PravniForma": r["Kod"], "Nazev": r["Nazev"]} for r in read(PUBLIC / "pravni_formy.csv")}
    for r in read(PROGRAM / "GPravFrm.csv"):
        rows.setdefault(r["PravniForma"], dict(r))
    return write("GPravFrm.csv", ["PravniForma", "Nazev"], [rows[k] for k in sorted(rows)])


def days():
    """Every day of the year (29 February included) with its name day; the
    fixed-date public holidays of the law are marked. Movable holidays have
    no month and day and are left to the calendar rules."""
    holidays = {(int(r["Mesic"]), int(r["Den"])) for r in read(PUBLIC / "svatky_cz.csv") if r["Den"]}
    rows = []
    for r in read(PUBLIC / "jmeniny.csv"):
        key = (int(r["Mesic"]), int(r["Den"]))
        rows.append({"Mesic": r["Mesic"], "Den": r["Den"], "Jmeno": r["Jmeno"],
                     "Svatek": "1" if key in holidays else "0", "_key": key})
    program = {(int(r["Mesic"]), int(r["Den"])) for r in read(PROGRAM / "GSvatky.csv") if r["Svatek"] == "1"}
    if program - holidays:
        sys.exit(f"GSvatky.csv: program holidays the law lacks: {sorted(program - holidays)}")
    if len({r["_key"] for r in rows}) != 366:
        sys.exit("GSvatky.csv: the name-day list is not one row per day of a leap year")
    rows.sort(key=lambda r: r.pop("_key"))
    return write("GSvatky.csv", ["Mesic", "Den", "Jmeno", "Svatek", "Dan"], rows)


def main():
    for name, convert in (("Gbanky.csv", banks), ("GFinUrad.csv", tax_offices), ("Gobce.csv", municipalities),
                          ("GPravFrm.csv", legal_forms), ("GSvatky.csv", days)):
        print(f"{name}: {convert()} rows")
    if STALE:
        sys.exit(f"not as the inputs give them: {', '.join(STALE)}")


if __name__ == "__main__":
    main()
