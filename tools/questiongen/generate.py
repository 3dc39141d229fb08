#!/usr/bin/env python3
"""Builds the question banks: per language N (1 Vietnamese, 2 English) the served practice bank
content/questions/N.tsv and the server's private match bank content/questions/match/N.tsv.

Facts come from two Debian packages: the quiz files of bsdgames and the ISO tables of
iso-codes (with their Vietnamese translations).  Every question gets three wrong answers
drawn from the same category and a grade 1-15 from how obscure the fact is.  The output is
deterministic: one fixed seed, and every list is walked in a sorted order.  The two banks of
a language share no question: each grade is split in half by a hash of the question's id.

Usage: generate.py [--out DIR]   (default: content/questions next to this script's repo)
"""

import argparse
import gettext
import hashlib
import json
import os
import random
import re
import sys

SEED = 20261223
QUIZ_DIR = "/usr/share/games/bsdgames/quiz"
ISO_DIR = "/usr/share/iso-codes/json"
LOCALE_DIR = "/usr/share/locale"
VI, EN = 1, 2

# Accent spellings used inside the quiz files' [a|b] alternatives.
ACCENTS = {
    "'e": "é", "'a": "á", "'i": "í", "'o": "ó", "'u": "ú", "^o": "ô", "~a": "ã",
    ",c": "ç", ",s": "ș", "/o": "ø", "°A": "Å",
}


def read_quiz(name):
    """Returns the records of one quiz file as lists of raw fields, continuation lines joined."""
    with open(os.path.join(QUIZ_DIR, name), encoding="latin-1") as f:
        # Accented letters are written as overstrikes ("'", backspace, "e"); drop the backspace.
        text = f.read().replace("\\\n", "").replace("\b", "")
    return [line.split(":") for line in text.split("\n") if line.strip()]


def canonical(field):
    """The full spelling of a quiz field: optional parts kept, the first alternative taken."""
    def bracket(m):
        alt = m.group(1).split("|")
        for a in alt:
            if a in ACCENTS:
                return ACCENTS[a]
        return alt[0]
    # Resolve the innermost groups first until none is left; then cut at a top-level '|'.
    prev, s = None, field
    while prev != s:
        prev = s
        s = re.sub(r"\[([^\[\]{}]*)\]", bracket, s)
        s = re.sub(r"\{([^{}\[\]]*)\}", lambda m: m.group(1).split("|")[0], s)
    s = s.split("|")[0]
    return s.strip()


def alternatives(field):
    """Every top-level alternative of a field, each in canonical form."""
    out, depth, start = [], 0, 0
    for i, ch in enumerate(field):
        if ch in "{[":
            depth += 1
        elif ch in "}]":
            depth -= 1
        elif ch == "|" and depth == 0:
            out.append(field[start:i])
            start = i + 1
    out.append(field[start:])
    return [canonical(a) for a in out if a.strip()]


def load_iso(name, key):
    with open(os.path.join(ISO_DIR, name), encoding="utf-8") as f:
        return json.load(f)[key]


def vi_translator(domain):
    return gettext.translation(domain, LOCALE_DIR, ["vi"]).gettext


class Bank:
    """Questions of one language; rejects duplicates and answers that cannot be told apart."""

    def __init__(self, lang, rng):
        self.lang, self.rng, self.rows, self.seen = lang, rng, [], set()

    def add(self, grade, question, right, pool, near=None):
        """Adds a question whose wrong answers come from `pool` (preferring `near` first)."""
        if question in self.seen:
            return False
        wrong = pick_wrong(self.rng, right, pool, near)
        if wrong is None:
            return False
        answers = [right] + wrong
        if any(not a or "|" in a or "\t" in a for a in answers + [question]):
            return False
        self.seen.add(question)
        self.rows.append([max(1, min(15, grade)), question] + answers)
        return True


def pick_wrong(rng, right, pool, near=None):
    """Three distinct wrong answers, drawn first from `near` (the most plausible ones)."""
    chosen = []
    for source in (near or [], pool):
        candidates = sorted({p for p in source if p and p != right and p.lower() != right.lower()})
        rng.shuffle(candidates)
        for c in candidates:
            if len(chosen) == 3:
                break
            if c not in chosen and c.lower() not in (x.lower() for x in chosen):
                chosen.append(c)
    return chosen if len(chosen) == 3 else None


def near_text(right, pool, width=2):
    """Pool entries sharing the first letters of `right`: wrong codes that look alike."""
    for n in range(width, 0, -1):
        same = [p for p in pool if p[:n] == right[:n] and p != right]
        if len(same) >= 3:
            return same
    return []


def near_number(right, pool, width=3):
    value = int(right)
    return sorted(pool, key=lambda p: (abs(int(p) - value), p))[:width * 3]


# Countries most players know; their questions sit in the easy grades.
FAMOUS = set("""VN US CN JP KR KP FR DE GB IT ES PT RU IN BR AR MX CA AU TH LA KH SG MY ID PH
EG ZA NG KE TR GR NL BE CH SE NO DK FI PL UA IR IQ SA IL PK BD NZ CU CL PE CO""".split())
MAJOR_CURRENCIES = set("USD EUR JPY GBP CNY VND KRW THB RUB INR AUD CAD CHF SGD".split())
MAJOR_LANGUAGES = set("vi en fr de zh ja ko ru es it pt th ar hi".split())

# Country names of the quiz files that the ISO table spells differently.
QUIZ_TO_ISO = {
    "Burma": "MM", "East Timor": "TL", "Swaziland": "SZ", "Cape Verde": "CV", "Macedonia": "MK",
    "Czech Republic": "CZ", "Côte d'Ivoire": "CI", "Rep. Congo": "CG", "Congo": "CD",
    "DR Congo": "CD", "Democratic Republic of the Congo": "CD", "Malagasy Republic": "MG",
    "Central African Republic": "CF", "Republic of South Africa": "ZA", "The Gambia": "GM",
    "The Bahamas": "BS", "People's Republic of China": "CN", "Republic of Yemen": "YE",
    "United Kingdom": "GB", "United States": "US", "Vatican City": "VA", "Russia": "RU",
    "Syria": "SY", "Iran": "IR", "Laos": "LA", "South Korea": "KR", "North Korea": "KP",
    "Vietnam": "VN", "Taiwan": "TW", "Tanzania": "TZ", "Venezuela": "VE", "Moldova": "MD",
    "Turkey": "TR", "Brazil": "BR", "Mozambique": "MZ", "Réunion": "RE", "Cameroon": "CM",
    "São Tomé and Príncipe": "ST", "Saint Helena": "SH", "Falkland Islands": "FK",
    "British Virgin Islands": "VG", "United States Virgin Islands": "VI", "Saint Martin": "MF",
    "Saint Barthélemy": "BL", "Åland Islands": "AX", "Svalbard": "SJ",
    "Trinidad and Tobago": "TT", "Ireland": "IE", "Bahrain": "BH",
}
# Capitals where the quiz file is out of date, disputed or names two cities: corrected or left out.
CAPITAL_FIX = {"Ukraine": "Kyiv", "Sri Lanka": "Sri Jayawardenepura Kotte"}
CAPITAL_SKIP = {"Bolivia", "Montserrat", "Netherlands Antilles", "Israel",
                "SGSSI", "Abkhazia", "South Ossetia", "Kosovo", "Svalbard"}


def countries():
    tr = vi_translator("iso_3166-1")
    rows = []
    for c in sorted(load_iso("iso_3166-1.json", "3166-1"), key=lambda c: c["alpha_2"]):
        en = c.get("common_name", c["name"])
        vi = tr(c["name"])
        rows.append({"a2": c["alpha_2"], "a3": c["alpha_3"], "num": c["numeric"], "en": en,
                     "vi": vi if vi != c["name"] else None,
                     "tier": 0 if c["alpha_2"] in FAMOUS else (1 if "official_name" in c else 2)})
    return rows


def add_country_questions(bank, rows):
    lang = bank.lang
    named = [r for r in rows if r[("vi" if lang == VI else "en")]]
    name = lambda r: r["vi"] if lang == VI else r["en"]
    names = [name(r) for r in named]
    a2 = [r["a2"] for r in named]
    a3 = [r["a3"] for r in named]
    nums = [r["num"] for r in named]
    for r in named:
        t, n = r["tier"], name(r)
        if lang == VI:
            q = [
                (3, f"Mã quốc gia ISO 3166-1 gồm hai chữ cái của {n} là gì?", r["a2"], a2, near_text(r["a2"], a2, 1)),
                (5, f"Mã quốc gia ISO 3166-1 gồm ba chữ cái của {n} là gì?", r["a3"], a3, near_text(r["a3"], a3, 1)),
                (11, f"Mã số ISO 3166-1 của {n} là bao nhiêu?", r["num"], nums, near_number(r["num"], nums)),
                (4, f"Quốc gia hoặc vùng lãnh thổ nào có mã ISO hai chữ cái là {r['a2']}?", n, names, None),
                (6, f"Quốc gia hoặc vùng lãnh thổ nào có mã ISO ba chữ cái là {r['a3']}?", n, names, None),
            ]
        else:
            q = [
                (3, f"What is the two-letter ISO 3166-1 country code of {n}?", r["a2"], a2, near_text(r["a2"], a2, 1)),
                (5, f"What is the three-letter ISO 3166-1 country code of {n}?", r["a3"], a3, near_text(r["a3"], a3, 1)),
                (11, f"What is the numeric ISO 3166-1 code of {n}?", r["num"], nums, near_number(r["num"], nums)),
                (4, f"Which country or territory has the two-letter ISO code {r['a2']}?", n, names, None),
                (6, f"Which country or territory has the three-letter ISO code {r['a3']}?", n, names, None),
            ]
        for base, text, right, pool, near in q:
            bank.add(base + 2 * t + bank.rng.randint(0, 1), text, right, pool, near)


def add_capital_questions(bank, rows):
    by_a2 = {r["a2"]: r for r in rows}
    by_en = {}
    for r in rows:
        by_en[r["en"]] = r
    entries = []  # (continent, country name in this language, capital, tier)
    for continent in ("africa", "america", "asia", "europe"):
        for rec in read_quiz(continent):
            if len(rec) < 2:
                continue
            country = canonical(rec[0])
            if country in CAPITAL_SKIP:
                continue
            capital = CAPITAL_FIX.get(country, canonical(rec[1]))
            iso = by_a2.get(QUIZ_TO_ISO.get(country, "")) or by_en.get(country)
            if bank.lang == VI:
                if not iso or not iso["vi"]:
                    continue
                n = iso["vi"]
            else:
                n = iso["en"] if iso else country
            entries.append((continent, n, capital, iso["tier"] if iso else 2))
    for continent, n, capital, tier in entries:
        same = [e[2] for e in entries if e[0] == continent]
        every = [e[2] for e in entries]
        text = (f"Thủ đô của {n} là thành phố nào?" if bank.lang == VI
                else f"What is the capital of {n}?")
        bank.add(1 + 3 * tier + bank.rng.randint(0, 1), text, capital, every, same)


def add_currency_questions(bank):
    tr = vi_translator("iso_4217")
    items = sorted(load_iso("iso_4217.json", "4217"), key=lambda c: c["alpha_3"])
    rows = []
    for c in items:
        n = tr(c["name"]) if bank.lang == VI else c["name"]
        if bank.lang == VI and n == c["name"]:
            continue
        if c["alpha_3"].startswith("X"):
            continue  # precious metals, funds and testing codes are not money people carry
        rows.append((c["alpha_3"], c.get("numeric", ""), n))
    codes = [r[0] for r in rows]
    names = [r[2] for r in rows]
    nums = [r[1] for r in rows if r[1]]
    for code, num, n in rows:
        tier = 0 if code in MAJOR_CURRENCIES else 1
        if bank.lang == VI:
            q = [(4, f"Mã tiền tệ ISO 4217 của {n} là gì?", code, codes, near_text(code, codes, 1)),
                 (6, f"Mã tiền tệ ISO 4217 {code} là của đồng tiền nào?", n, names, None)]
            if num:
                q.append((12, f"Mã số ISO 4217 của {n} là bao nhiêu?", num, nums, near_number(num, nums)))
        else:
            q = [(4, f"What is the ISO 4217 currency code of the {n}?", code, codes, near_text(code, codes, 1)),
                 (6, f"Which currency has the ISO 4217 code {code}?", n, names, None)]
            if num:
                q.append((12, f"What is the numeric ISO 4217 code of the {n}?", num, nums, near_number(num, nums)))
        for base, text, right, pool, near in q:
            bank.add(base + 3 * tier + bank.rng.randint(0, 1), text, right, pool, near)


def add_language_questions(bank):
    tr = vi_translator("iso_639-2")
    rows = []
    for c in sorted(load_iso("iso_639-2.json", "639-2"), key=lambda c: c["alpha_3"]):
        if c["alpha_3"] in ("qaa-qtz",) or "-" in c["alpha_3"]:
            continue
        if bank.lang == VI:
            n = tr(c["name"])
            if n == c["name"]:
                continue
        else:
            n = c["name"]
        rows.append((c.get("alpha_2"), c["alpha_3"], n.split(";")[0].strip()))
    two = [r for r in rows if r[0]]
    a2 = [r[0] for r in two]
    a3 = [r[1] for r in rows]
    names2 = [r[2] for r in two]
    for code2, code3, n in rows:
        tier = 0 if code2 in MAJOR_LANGUAGES else (1 if code2 else 2)
        if bank.lang == VI:
            q = [(7, f"Mã ngôn ngữ ISO 639-2 gồm ba chữ cái của {n} là gì?", code3, a3, near_text(code3, a3, 1))]
            if code2:
                q += [(4, f"Mã ngôn ngữ ISO 639-1 gồm hai chữ cái của {n} là gì?", code2, a2, near_text(code2, a2, 1)),
                      (6, f"Ngôn ngữ nào có mã ISO 639-1 là \"{code2}\"?", n, names2, None)]
        else:
            q = [(7, f"What is the three-letter ISO 639-2 code of {n}?", code3, a3, near_text(code3, a3, 1))]
            if code2:
                q += [(4, f"What is the two-letter ISO 639-1 code of {n}?", code2, a2, near_text(code2, a2, 1)),
                      (6, f"Which language has the ISO 639-1 code \"{code2}\"?", n, names2, None)]
        for base, text, right, pool, near in q:
            bank.add(base + 2 * tier + bank.rng.randint(0, 1), text, right, pool, near)


def add_script_questions(bank):
    tr = vi_translator("iso_15924")
    rows = []
    for c in sorted(load_iso("iso_15924.json", "15924"), key=lambda c: c["alpha_4"]):
        n = tr(c["name"]) if bank.lang == VI else c["name"]
        if bank.lang == VI and n == c["name"]:
            continue
        rows.append((c["alpha_4"], n))
    codes = [r[0] for r in rows]
    for code, n in rows:
        text = (f"Mã ISO 15924 gồm bốn chữ cái của hệ chữ viết {n} là gì?" if bank.lang == VI
                else f"What is the four-letter ISO 15924 code of the {n} script?")
        bank.add(10 + bank.rng.randint(0, 3), text, code, codes, near_text(code, codes, 1))


def add_element_questions(bank):
    elements = []
    for rec in read_quiz("elements"):
        if len(rec) >= 4:
            elements.append((canonical(rec[0]), canonical(rec[1]), canonical(rec[3])))
    symbols = [e[0] for e in elements]
    numbers = [e[1] for e in elements]
    names = [e[2] for e in elements]
    for sym, num, name in elements:
        grade = 1 + int(num) // 9
        if bank.lang == VI:
            bank.add(grade + 1, f"Nguyên tố hóa học có ký hiệu {sym} có số hiệu nguyên tử là bao nhiêu?",
                     num, numbers, near_number(num, numbers))
            bank.add(grade, f"Nguyên tố có số hiệu nguyên tử {num} có ký hiệu hóa học là gì?",
                     sym, symbols, near_text(sym, symbols, 1))
        else:
            bank.add(grade + 1, f"What is the atomic number of the element with the symbol {sym}?",
                     num, numbers, near_number(num, numbers))
            bank.add(grade, f"What is the chemical symbol of {name}?", sym, symbols, near_text(sym, symbols, 1))
            bank.add(grade, f"Which element has the atomic number {num}?", name, names,
                     [e[2] for e in elements if abs(int(e[1]) - int(num)) <= 4])


def add_state_questions(bank):
    states = []
    for rec in read_quiz("state"):
        if len(rec) >= 3:
            states.append((canonical(rec[0]), canonical(rec[1]), canonical(rec[2])))
    capitals = [s[1] for s in states]
    abbrs = [s[2] for s in states]
    for state, capital, abbr in states:
        if bank.lang == VI:
            bank.add(7 + bank.rng.randint(0, 2), f"Thủ phủ của bang {state} (Hoa Kỳ) là thành phố nào?", capital, capitals)
            bank.add(5 + bank.rng.randint(0, 2), f"Mã viết tắt bưu chính của bang {state} (Hoa Kỳ) là gì?", abbr, abbrs, near_text(abbr, abbrs, 1))
        else:
            bank.add(6 + bank.rng.randint(0, 2), f"What is the capital of the US state of {state}?", capital, capitals)
            bank.add(4 + bank.rng.randint(0, 2), f"What is the postal abbreviation of the US state of {state}?", abbr, abbrs, near_text(abbr, abbrs, 1))
    provinces = [(canonical(r[0]), canonical(r[1])) for r in read_quiz("province") if len(r) >= 2]
    provinces = [p for p in provinces if p[0] != "Canada"]
    pcaps = [p[1] for p in provinces]
    for prov, cap in provinces:
        text = (f"Thủ phủ của tỉnh hoặc vùng lãnh thổ {prov} (Canada) là thành phố nào?" if bank.lang == VI
                else f"What is the capital of the Canadian province or territory of {prov}?")
        bank.add(8 + bank.rng.randint(0, 2), text, cap, pcaps + capitals, pcaps)


def add_president_questions(bank):
    pres = []
    for rec in read_quiz("pres"):
        if len(rec) >= 4:
            pres.append((canonical(rec[0]), canonical(rec[1]), canonical(rec[3])))
    names = sorted({p[0] for p in pres})
    starts = sorted({p[1].split("-")[0] for p in pres})
    for i, (name, term, succ) in enumerate(pres):
        start = term.split("-")[0]
        era = 0 if int(start) >= 1960 or i < 3 else (1 if int(start) >= 1900 else 2)
        # Neighbours in office make the most plausible wrong answers.
        near = [p[0] for p in pres[max(0, i - 4):i + 5]]
        if succ and succ != name:
            text = (f"Ai là người kế nhiệm {name} trên cương vị Tổng thống Hoa Kỳ?" if bank.lang == VI
                    else f"Who succeeded {name} as President of the United States?")
            bank.add(6 + 2 * era + bank.rng.randint(0, 1), text, succ, names, near)
        text = (f"Nhiệm kỳ Tổng thống Hoa Kỳ đầu tiên của {name} bắt đầu vào năm nào?" if bank.lang == VI
                else f"In which year did {name} first take office as President of the United States?")
        if not any(p[0] == name for p in pres[:i]):
            bank.add(8 + 2 * era + bank.rng.randint(0, 1), text, start, starts, near_number(start, starts, 2))


def add_morse_questions(bank):
    codes = [(canonical(r[0]), canonical(r[1])) for r in read_quiz("morse") if len(r) >= 2]
    pool = [c[1] for c in codes]
    for letter, code in codes:
        text = (f"Chữ cái {letter} được viết trong mã Morse như thế nào?" if bank.lang == VI
                else f"How is the letter {letter} written in Morse code?")
        bank.add(9 + len(code) // 2, text, code, pool, [p for p in pool if len(p) == len(code)])


def add_sequence_questions(bank):
    for name, grade in (("seq-easy", 3), ("seq-hard", 13)):
        rows = []
        for rec in read_quiz(name):
            if len(rec) >= 2:
                nxt = re.match(r"\d+", rec[1])
                if nxt:
                    rows.append((rec[0], nxt.group(0)))
        for seq, nxt in rows:
            v = int(nxt)
            near = [str(v + d) for d in (-2, -1, 1, 2, 3)] + [str(v * 2)]
            text = (f"Số tiếp theo của dãy {seq.replace(',', ', ')}, … là số nào?" if bank.lang == VI
                    else f"What number comes next in the sequence {seq.replace(',', ', ')}, …?")
            bank.add(grade + bank.rng.randint(0, 1), text, nxt, near, near)


def add_english_word_questions(bank):
    """Word quizzes that only make sense in English."""
    latin = [(canonical(r[0]), canonical(r[1])) for r in read_quiz("latin") if len(r) >= 2]
    meanings = [l[1] for l in latin]
    for word, meaning in latin:
        bank.add(10 + bank.rng.randint(0, 3), f"What does the Latin word \"{word}\" mean?", meaning, meanings)
    coll = [(alternatives(r[0])[0], canonical(r[1])) for r in read_quiz("collectives") if len(r) >= 2]
    names = [c[1] for c in coll]
    for group, noun in coll:
        bank.add(7 + bank.rng.randint(0, 3), f"What is the collective noun for a group of {group}?", noun, names)
    sexes = [(canonical(r[0]), canonical(r[1])) for r in read_quiz("sexes") if len(r) >= 2]
    females = [s[1] for s in sexes if len(s[0]) > 1]
    for male, female in sexes:
        if len(male) > 1:
            bank.add(5 + bank.rng.randint(0, 2), f"What is the female counterpart of \"{male}\"?", female, females)
    babies = [(alternatives(r[0])[0], alternatives(r[1])[0]) for r in read_quiz("babies") if len(r) >= 2]
    adults = [b[1] for b in babies]
    for baby, adult in babies:
        bank.add(2 + bank.rng.randint(0, 2), f"A \"{baby}\" is the young of which animal?", adult, adults)


def fill_every_grade(bank):
    """Moves a few questions into any grade that ended up empty, so every grade can be drawn."""
    for grade in range(1, 16):
        if not any(r[0] == grade for r in bank.rows):
            for delta in (1, -1, 2, -2, 3, -3):
                donors = [r for r in bank.rows if r[0] == grade + delta]
                if len(donors) > 10:
                    for r in donors[: len(donors) // 4]:
                        r[0] = grade
                    break


def build(lang):
    rng = random.Random(SEED + lang)
    bank = Bank(lang, rng)
    rows = countries()
    add_capital_questions(bank, rows)
    add_country_questions(bank, rows)
    add_currency_questions(bank)
    add_language_questions(bank)
    add_script_questions(bank)
    add_element_questions(bank)
    add_state_questions(bank)
    add_president_questions(bank)
    add_morse_questions(bank)
    add_sequence_questions(bank)
    if lang == EN:
        add_english_word_questions(bank)
    fill_every_grade(bank)
    return bank.rows


def split_banks(rows):
    """Splits numbered rows [id, grade, ...] into (practice, match), half of every grade each.

    The order within a grade comes from a hash of the id, so the split does not follow the
    generator's category order and stays the same on every run."""
    practice, match = [], []
    for grade in range(1, 16):
        in_grade = sorted((r for r in rows if r[1] == grade),
                          key=lambda r: hashlib.sha256(r[0].encode()).hexdigest())
        for i, r in enumerate(in_grade):
            (practice if i % 2 == 0 else match).append(r)
    by_id = lambda r: r[0]
    return sorted(practice, key=by_id), sorted(match, key=by_id)


def write_bank(path, rows):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("# id\tgrade\tquestion\tright answer\twrong 1\twrong 2\twrong 3\n")
        for r in rows:
            f.write("\t".join([r[0], str(r[1])] + r[2:]) + "\n")
    grades = [sum(1 for r in rows if r[1] == g) for g in range(1, 16)]
    print(f"{path}: {len(rows)} questions, per grade {grades}", file=sys.stderr)


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(root, "content", "questions"))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for lang in (VI, EN):
        rows = [[f"{lang}{i:05d}"] + r for i, r in enumerate(build(lang), 1)]
        practice, match = split_banks(rows)
        write_bank(os.path.join(args.out, f"{lang}.tsv"), practice)
        write_bank(os.path.join(args.out, "match", f"{lang}.tsv"), match)

if __name__ == "__main__":
    main()
