"""Questions from Debian's facts (bsdgames' quiz files, iso-codes) and generated ones that
need no data: elements, US states and presidents, Morse code, number sequences, quick
arithmetic, Roman numerals, units, and the ISO code lookups (a small share of the top grades).
"""

import gettext
import math
import json
import os
import re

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





def old_add(bank, category, grade, question, right, pool, near=None):
    """Adds a question whose wrong answers are drawn from `near` (the most plausible) first,
    then from the rest of `pool`."""
    first = sorted(set(near or []))
    rest = sorted(set(pool) - set(first))
    bank.rng.shuffle(first)
    bank.rng.shuffle(rest)
    return bank.add(category, grade, question, right, first + rest, spread=3)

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
            old_add(bank, "code", base + 2 * t + bank.rng.randint(0, 1), text, right, pool, near)


def add_currency_questions(bank, vi_currencies):
    tr = vi_currencies.get
    items = sorted(load_iso("iso_4217.json", "4217"), key=lambda c: c["alpha_3"])
    rows = []
    for c in items:
        n = tr(c["alpha_3"]) if bank.lang == VI else c["name"]
        if not n:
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
            old_add(bank, "code", base + 3 * tier + bank.rng.randint(0, 1), text, right, pool, near)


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
            old_add(bank, "code", base + 2 * tier + bank.rng.randint(0, 1), text, right, pool, near)


def add_script_questions(bank):
    tr = vi_translator("iso_15924")
    rows = []
    for c in sorted(load_iso("iso_15924.json", "15924"), key=lambda c: c["alpha_4"]):
        n = tr(c["alpha_3"]) if bank.lang == VI else c["name"]
        if not n:
            continue
        rows.append((c["alpha_4"], n))
    codes = [r[0] for r in rows]
    for code, n in rows:
        text = (f"Mã ISO 15924 gồm bốn chữ cái của hệ chữ viết {n} là gì?" if bank.lang == VI
                else f"What is the four-letter ISO 15924 code of the {n} script?")
        old_add(bank, "code", 10 + bank.rng.randint(0, 3), text, code, codes, near_text(code, codes, 1))



def add_state_questions(bank):
    states = []
    for rec in read_quiz("state"):
        if len(rec) >= 3:
            states.append((canonical(rec[0]), canonical(rec[1]), canonical(rec[2])))
    capitals = [s[1] for s in states]
    abbrs = [s[2] for s in states]
    for state, capital, abbr in states:
        if bank.lang == VI:
            old_add(bank, "us_state", 7 + bank.rng.randint(0, 2), f"Thủ phủ của bang {state} (Hoa Kỳ) là thành phố nào?", capital, capitals)
            old_add(bank, "us_state", 5 + bank.rng.randint(0, 2), f"Mã viết tắt bưu chính của bang {state} (Hoa Kỳ) là gì?", abbr, abbrs, near_text(abbr, abbrs, 1))
        else:
            old_add(bank, "us_state", 6 + bank.rng.randint(0, 2), f"What is the capital of the US state of {state}?", capital, capitals)
            old_add(bank, "us_state", 4 + bank.rng.randint(0, 2), f"What is the postal abbreviation of the US state of {state}?", abbr, abbrs, near_text(abbr, abbrs, 1))
    provinces = [(canonical(r[0]), canonical(r[1])) for r in read_quiz("province") if len(r) >= 2]
    provinces = [p for p in provinces if p[0] != "Canada"]
    pcaps = [p[1] for p in provinces]
    for prov, cap in provinces:
        text = (f"Thủ phủ của tỉnh hoặc vùng lãnh thổ {prov} (Canada) là thành phố nào?" if bank.lang == VI
                else f"What is the capital of the Canadian province or territory of {prov}?")
        old_add(bank, "us_state", 8 + bank.rng.randint(0, 2), text, cap, pcaps + capitals, pcaps)


# The names presidents are known by, where the quiz file gives the full formal name (and, for
# the younger Bush, a "Junior" he never had).
PRESIDENT_NAMES = {
    "James Knox Polk": "James K. Polk", "Ulysses Simpson Grant": "Ulysses S. Grant",
    "Rutherford Birchard Hayes": "Rutherford B. Hayes", "James Abram Garfield": "James A. Garfield",
    "Chester Alan Arthur": "Chester A. Arthur", "Grover Cleveland (1st term)": "Grover Cleveland",
    "Grover Cleveland (2nd term)": "Grover Cleveland", "Warren Gamaliel Harding": "Warren G. Harding",
    "Herbert Clark Hoover": "Herbert Hoover", "Franklin Delano Roosevelt": "Franklin D. Roosevelt",
    "Harry S Truman": "Harry S. Truman", "Dwight David Eisenhower": "Dwight D. Eisenhower",
    "John Fitzgerald Kennedy": "John F. Kennedy", "Lyndon Baines Johnson": "Lyndon B. Johnson",
    "Richard Milhous Nixon": "Richard Nixon", "Gerald Rudolph Ford": "Gerald Ford",
    "James Earl Carter, Junior": "Jimmy Carter", "Ronald Wilson Reagan": "Ronald Reagan",
    "George Herbert Walker Bush": "George H. W. Bush", "William Jefferson Clinton": "Bill Clinton",
    "George Walker Bush, Junior": "George W. Bush", "Barack Hussein Obama II": "Barack Obama",
}


def add_president_questions(bank):
    pres = []
    for rec in read_quiz("pres"):
        if len(rec) >= 4:
            name, succ = (PRESIDENT_NAMES.get(canonical(r), canonical(r)) for r in (rec[0], rec[3]))
            pres.append((name, canonical(rec[1]), succ))
    names = sorted({p[0] for p in pres})
    starts = sorted({p[1].split("-")[0] for p in pres})
    for i, (name, term, succ) in enumerate(pres):
        start = term.split("-")[0]
        era = 0 if int(start) >= 1960 or i < 3 else (1 if int(start) >= 1900 else 2)
        # Neighbours in office make the most plausible wrong answers.
        near = [p[0] for p in pres[max(0, i - 4):i + 5] if p[0] != name]
        served_twice = sum(p[0] == name for p in pres) > 1  # Cleveland: two successors
        if succ and succ != name and not served_twice:
            text = (f"Ai là người kế nhiệm {name} trên cương vị Tổng thống Hoa Kỳ?" if bank.lang == VI
                    else f"Who succeeded {name} as President of the United States?")
            old_add(bank, "president", 6 + 2 * era + bank.rng.randint(0, 1), text, succ,
                    [n for n in names if n != name], near)
        text = (f"Nhiệm kỳ Tổng thống Hoa Kỳ đầu tiên của {name} bắt đầu vào năm nào?" if bank.lang == VI
                else f"In which year did {name} first take office as President of the United States?")
        if not any(p[0] == name for p in pres[:i]):
            old_add(bank, "president", 8 + 2 * era + bank.rng.randint(0, 1), text, start, starts, near_number(start, starts, 2))


def add_morse_questions(bank):
    codes = [(canonical(r[0]), canonical(r[1])) for r in read_quiz("morse") if len(r) >= 2]
    pool = [c[1] for c in codes]
    for letter, code in codes:
        text = (f"Chữ cái {letter} được viết trong mã Morse như thế nào?" if bank.lang == VI
                else f"How is the letter {letter} written in Morse code?")
        old_add(bank, "morse", 9 + len(code) // 2, text, code, pool, [p for p in pool if len(p) == len(code)])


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
            old_add(bank, "sequence", grade + bank.rng.randint(0, 1), text, nxt, near, near)


def add_english_word_questions(bank):
    """Word quizzes that only make sense in English."""
    latin = [(canonical(r[0]), canonical(r[1])) for r in read_quiz("latin") if len(r) >= 2]
    meanings = [l[1] for l in latin]
    for word, meaning in latin:
        old_add(bank, "latin", 10 + bank.rng.randint(0, 3), f"What does the Latin word \"{word}\" mean?", meaning, meanings)
    coll = [(alternatives(r[0])[0], canonical(r[1])) for r in read_quiz("collectives") if len(r) >= 2]
    names = [c[1] for c in coll]
    for group, noun in coll:
        old_add(bank, "collective", 7 + bank.rng.randint(0, 3), f"What is the collective noun for a group of {group}?", noun, names)
    sexes = [(canonical(r[0]), canonical(r[1])) for r in read_quiz("sexes") if len(r) >= 2]
    sexes = [s for s in sexes if s[1] != "bitch"]  # a word better kept out of a game
    females = [s[1] for s in sexes if len(s[0]) > 1]
    for male, female in sexes:
        if len(male) > 1:
            old_add(bank, "animal_word", 5 + bank.rng.randint(0, 2), f"What is the female counterpart of \"{male}\"?", female, females)
    babies = [(alternatives(r[0])[0], alternatives(r[1])[0]) for r in read_quiz("babies") if len(r) >= 2]
    adults = [b[1] for b in babies]
    for baby, adult in babies:
        old_add(bank, "animal_word", 2 + bank.rng.randint(0, 2), f"A \"{baby}\" is the young of which animal?", adult, adults)




# Elements whose Vietnamese names every reader knows, by symbol.
VI_ELEMENT = {
    "H": "Hiđro", "He": "Heli", "Li": "Liti", "C": "Cacbon", "N": "Nitơ", "O": "Oxi", "F": "Flo",
    "Ne": "Neon", "Na": "Natri", "Mg": "Magie", "Al": "Nhôm", "Si": "Silic", "P": "Photpho",
    "S": "Lưu huỳnh", "Cl": "Clo", "Ar": "Agon", "K": "Kali", "Ca": "Canxi", "Cr": "Crom",
    "Mn": "Mangan", "Fe": "Sắt", "Co": "Coban", "Ni": "Niken", "Cu": "Đồng", "Zn": "Kẽm",
    "As": "Asen", "Br": "Brom", "Ag": "Bạc", "Sn": "Thiếc", "I": "Iot", "Ba": "Bari",
    "Pt": "Bạch kim", "Au": "Vàng", "Hg": "Thủy ngân", "Pb": "Chì", "U": "Urani", "Ra": "Radi",
    "Ti": "Titan", "W": "Vonfram",
}


def add_elements(bank):
    elements = []
    for rec in read_quiz("elements"):
        if len(rec) >= 4:
            elements.append((canonical(rec[0]), canonical(rec[1]), canonical(rec[3])))
    symbols = [e[0] for e in elements]
    numbers = [e[1] for e in elements]
    name = (lambda e: VI_ELEMENT.get(e[0])) if bank.lang == VI else (lambda e: e[2])
    for e in elements:
        sym, num = e[0], e[1]
        # Common elements first: the ones with a household name, then by atomic number.
        known = e[0] in VI_ELEMENT
        g = (1 if known else 5) + int(num) // (12 if known else 11)
        near_z = sorted(elements, key=lambda o: abs(int(o[1]) - int(num)))
        old_add(bank, "element", g + 3, bank.text(
            f"Nguyên tố có ký hiệu hóa học {sym} có số hiệu nguyên tử là bao nhiêu?",
            f"What is the atomic number of the element with the symbol {sym}?"),
            num, numbers, near_number(num, numbers))
        if not name(e):
            old_add(bank, "element", g + 4, bank.text(
                f"Nguyên tố có số hiệu nguyên tử {num} có ký hiệu hóa học là gì?",
                f"Which element has the atomic number {num}? Give its symbol."),
                sym, symbols, [o[0] for o in near_z[1:8]])
            continue
        named = [name(o) for o in elements if name(o)]
        named_symbols = [o[0] for o in elements if name(o)]
        old_add(bank, "element", g, bank.text(f"Ký hiệu hóa học của {name(e).lower()} là gì?",
                                                f"What is the chemical symbol of {name(e).lower()}?"),
                sym, symbols, near_text(sym, named_symbols, 1) + named_symbols)
        old_add(bank, "element", g + 1, bank.text(f"Nguyên tố nào có ký hiệu hóa học là {sym}?",
                                                    f"Which element has the chemical symbol {sym}?"),
                name(e), named, [name(o) for o in near_z[1:10] if name(o)])
        old_add(bank, "element", g + 3, bank.text(f"{name(e)} có số hiệu nguyên tử là bao nhiêu?",
                                                    f"What is the atomic number of {name(e).lower()}?"),
                num, numbers, near_number(num, numbers))


def number_wrongs(rng, value, spread):
    """Wrong results a hurried player could reach: off by one, by ten, by a slip of a digit."""
    near = {value + d for d in (-1, 1, -2, 2, -10, 10)}
    near |= {value + rng.randint(-spread, spread) for _ in range(6)}
    return [str(n) for n in sorted(near) if n >= 0 and n != value]


def arithmetic_item(rng, grade):
    """One quick sum for a grade: (text, result). Fits a 10-second clock at every grade."""
    r = rng.randint
    if grade == 1:
        a, b = r(1, 9), r(1, 9)
        return (f"{a} + {b} = ?", a + b) if rng.random() < 0.6 else (f"{a + b} - {b} = ?", a)
    if grade == 2:
        a, b = r(10, 20), r(2, 9)
        return (f"{a} - {b} = ?", a - b) if rng.random() < 0.5 else (f"{a} + {b} = ?", a + b)
    if grade == 3:
        a, b = r(11, 49), r(2, 9)
        return f"{a} + {b} = ?", a + b
    if grade == 4:
        a, b = r(2, 5), r(2, 10)
        return f"{a} × {b} = ?", a * b
    if grade == 5:
        a, b = r(12, 59), r(11, 39)
        return f"{a} + {b} = ?", a + b
    if grade == 6:
        a, b = r(6, 9), r(6, 9)
        return f"{a} × {b} = ?", a * b
    if grade == 7:
        a, b = r(41, 99), r(12, 39)
        return f"{a} - {b} = ?", a - b
    if grade == 8:
        b, q = r(3, 9), r(3, 9)
        return f"{b * q} ÷ {b} = ?", q
    if grade == 9:
        a, b = r(12, 29), r(3, 9)
        return f"{a} × {b} = ?", a * b
    if grade == 10:
        a, b, c = r(12, 49), r(12, 49), r(5, 20)
        return f"{a} + {b} - {c} = ?", a + b - c
    if grade == 11:
        a = r(11, 25)
        return f"{a} × {a} = ?", a * a
    if grade == 12:
        a, b, c = r(4, 9), r(6, 12), r(11, 40)
        return f"{a} × {b} + {c} = ?", a * b + c
    if grade == 13:
        a, b = r(11, 19), r(11, 19)
        return f"{a} × {b} = ?", a * b
    if grade == 14:
        b, q = r(6, 15), r(11, 25)
        return f"{b * q} ÷ {b} = ?", q
    a, b, c = r(3, 9), r(11, 19), r(2, 9)
    return f"({a} + {b}) × {c} = ?", (a + b) * c


def add_arithmetic(bank, per_grade):
    for grade in range(1, 16):
        made, tries = 0, 0
        while made < per_grade and tries < per_grade * 20:
            tries += 1
            text, value = arithmetic_item(bank.rng, grade)
            if bank.add("arithmetic", grade, text, str(value),
                        number_wrongs(bank.rng, value, 3 + grade), spread=6):
                made += 1


def roman(n):
    out = ""
    for value, letters in ((1000, "M"), (900, "CM"), (500, "D"), (400, "CD"), (100, "C"), (90, "XC"),
                           (50, "L"), (40, "XL"), (10, "X"), (9, "IX"), (5, "V"), (4, "IV"), (1, "I")):
        while n >= value:
            out += letters
            n -= value
    return out


def add_roman(bank):
    rng = bank.rng
    values = list(range(1, 60)) + sorted(rng.sample(range(60, 500), 380)) + sorted(rng.sample(range(500, 3000), 380))
    for n in values:
        g = 1 + min(14, len(roman(n)) + (n >= 40) * 2 + (n >= 400) * 2 + ("IV" in roman(n) or "IX" in roman(n)))
        wrong = [int(w) for w in number_wrongs(rng, n, 5) if int(w) > 0]
        # Misreadings of the numeral itself: a letter before or after the next one.
        wrong = [n + 10, n - 10, n + 2, n - 2, n + 5] + wrong if n > 20 else wrong
        wrong = [w for w in wrong if w > 0]
        bank.add("roman", g, bank.text(f"Số La Mã {roman(n)} bằng bao nhiêu?",
                                       f"What number is the Roman numeral {roman(n)}?"),
                 str(n), [str(w) for w in wrong], spread=6)
        bank.add("roman", g + 1, bank.text(f"Số {n} viết bằng chữ số La Mã là gì?",
                                           f"How is {n} written in Roman numerals?"),
                 roman(n), [roman(w) for w in wrong], spread=6)


UNITS = [  # (Vietnamese, English: larger and smaller unit, factor, base grade)
    ("phút", "giây", "minutes", "seconds", 60, 3), ("giờ", "phút", "hours", "minutes", 60, 3),
    ("ngày", "giờ", "days", "hours", 24, 5), ("tuần", "ngày", "weeks", "days", 7, 2),
    ("ki-lô-mét", "mét", "kilometres", "metres", 1000, 4), ("mét", "xăng-ti-mét", "metres", "centimetres", 100, 3),
    ("ki-lô-gam", "gam", "kilograms", "grams", 1000, 4), ("lít", "mi-li-lít", "litres", "millilitres", 1000, 5),
    ("tấn", "ki-lô-gam", "tonnes", "kilograms", 1000, 6), ("thế kỷ", "năm", "centuries", "years", 100, 4),
    ("giờ", "giây", "hours", "seconds", 3600, 10), ("ngày", "phút", "days", "minutes", 1440, 13),
    ("năm không nhuận", "ngày", "common years", "days", 365, 9), ("thập kỷ", "năm", "decades", "years", 10, 2),
]


def add_units(bank):
    for vi_big, vi_small, en_big, en_small, factor, base in UNITS:
        for n in range(2, 31):
            value = n * factor
            wrong = [value + factor, value - factor, value * 10, value // 10, value + factor // 2, value * 2]
            g = base + (n > 5) + (n > 9) + 2 * (n > 12) + bank.rng.randint(0, 1)
            bank.add("units", g, bank.text(f"{n} {vi_big} bằng bao nhiêu {vi_small}?",
                                           f"How many {en_small} are there in {n} {en_big}?"),
                     str(value), [str(w) for w in wrong if w > 0], spread=6)


def add_generated_sequences(bank):
    """Language-neutral sequences of five numbers with the sixth to find, harder by grade."""
    rng = bank.rng
    kinds = [
        (1, lambda: (lambda a, d: [a + d * i for i in range(6)])(rng.randint(1, 10), rng.randint(1, 5))),
        (3, lambda: (lambda a, d: [a - d * i for i in range(6)])(rng.randint(60, 99), rng.randint(2, 9))),
        (5, lambda: (lambda a, q: [a * q ** i for i in range(6)])(rng.randint(1, 5), rng.choice([2, 3]))),
        (7, lambda: (lambda k: [(k + i) ** 2 for i in range(6)])(rng.randint(1, 9))),
        (9, lambda: (lambda a, d, e: [a + d * i + e * i * (i - 1) // 2 for i in range(6)])(
            rng.randint(1, 9), rng.randint(1, 5), rng.randint(1, 4))),
        (11, lambda: (lambda a, b: fib_like(a, b))(rng.randint(1, 6), rng.randint(2, 9))),
        (13, lambda: (lambda a, q, d: alternate(a, q, d))(rng.randint(1, 6), rng.randint(2, 3), rng.randint(1, 5))),
        (2, lambda: (lambda a, d: [a + d * i for i in range(6)])(rng.randint(10, 90), rng.choice([5, 10, 20, 25]))),
        (6, lambda: (lambda a: [a * 2 ** i for i in range(6)][::-1])(rng.randint(1, 9))),
        (12, lambda: (lambda k: [(k + i) ** 3 for i in range(6)])(rng.randint(0, 4))),
        (10, lambda: (lambda a, d: [a + d * i * (i + 1) // 2 for i in range(6)])(rng.randint(1, 20), rng.randint(1, 3))),
    ]
    for base, make in kinds:
        made, tries = 0, 0
        while made < 100 and tries < 1500:
            tries += 1
            seq = make()
            shown, value = seq[:5], seq[5]
            if value < 0 or value > 99999:
                continue
            text = ", ".join(str(n) for n in shown) + ", ?"
            diff = abs(seq[5] - seq[4]) or 1
            wrong = [value + 1, value - 1, value + diff, value - diff, seq[4] + (seq[4] - seq[3]), value + 2]
            if bank.add("sequence", base + rng.randint(0, 2), text, str(value),
                        [str(w) for w in wrong if w >= 0], spread=6):
                made += 1


def fib_like(a, b):
    seq = [a, b]
    while len(seq) < 6:
        seq.append(seq[-1] + seq[-2])
    return seq


def alternate(a, q, d):
    """Multiply, then add, in turn."""
    seq = [a]
    for i in range(5):
        seq.append(seq[-1] * q if i % 2 == 0 else seq[-1] + d)
    return seq


class Collector:
    """Takes questions like a bank, to choose a few of them afterwards."""

    def __init__(self, bank):
        self.lang, self.rng, self.calls = bank.lang, bank.rng, []

    def add(self, *args, **kwargs):
        self.calls.append((args, kwargs))

    def text(self, vi, en):
        return vi if self.lang == VI else en


def add_codes(bank, count, vi_names, vi_currencies):
    """ISO code lookups: only `count` of them, all in the three highest grades. Vietnamese
    questions name countries and currencies by the names the other categories use; iso-codes'
    own Vietnamese names of languages and scripts are transliterations few readers know, so
    those lookups are English only."""
    collector = Collector(bank)
    rows = countries()
    if bank.lang == VI:
        for r in rows:
            r["vi"] = vi_names.get(r["a2"])
    add_country_questions(collector, rows)
    add_currency_questions(collector, vi_currencies)
    if bank.lang == EN:
        add_language_questions(collector)
        add_script_questions(collector)
    for args, kwargs in bank.rng.sample(collector.calls, min(count, len(collector.calls))):
        category, _, *rest = args
        bank.add(category, 13 + bank.rng.randint(0, 2), *rest, **kwargs)


def add_clock(bank, count=320):
    """What time it will be after some minutes: the hour rolls over, the clock runs to 24."""
    made, tries = 0, 0
    while made < count and tries < count * 10:
        tries += 1
        h, m = bank.rng.randint(0, 23), bank.rng.choice(range(0, 60, 5))
        step = bank.rng.choice([15, 20, 25, 30, 35, 40, 45, 50, 55, 70, 75, 90, 105, 120, 135, 150])
        total = (h * 60 + m + step) % 1440
        fmt = (lambda t: f"{t // 60} giờ {t % 60:02d}") if bank.lang == VI else (lambda t: f"{t // 60}:{t % 60:02d}")
        wrong = [(total + d) % 1440 for d in (-60, 60, -10, 10, -30, 30, -5, 5)]
        g = 2 + (step > 30) * 2 + (step % 30 != 0) * 3 + (step > 60) * 3 + (total < h * 60 + m) * 2 + bank.rng.randint(0, 1)
        made += bank.add("clock", g, bank.text(f"Bây giờ là {fmt(h * 60 + m)}. {step} phút nữa là mấy giờ?",
                                               f"It is {fmt(h * 60 + m)} now. What time will it be in {step} minutes?"),
                         fmt(total), [fmt(w) for w in wrong], spread=6)


def add_percent(bank, count=330):
    made, tries = 0, 0
    while made < count and tries < count * 10:
        tries += 1
        p = bank.rng.choice([10, 20, 25, 50, 75, 5, 15, 30, 40, 60, 12, 35])
        unit = 100 // math.gcd(p, 100)
        n = unit * bank.rng.randint(1, 40 // max(1, unit // 4))
        if n > 1000 or n < 10:
            continue
        value = p * n // 100
        g = {50: 3, 10: 4, 25: 6, 20: 7, 75: 9, 5: 9, 30: 10, 40: 10, 60: 11, 15: 12, 35: 13, 12: 14}[p] + (n > 200) + bank.rng.randint(0, 1)
        made += bank.add("percent", g, bank.text(f"{p}% của {n} là bao nhiêu?", f"What is {p}% of {n}?"),
                         str(value), number_wrongs(bank.rng, value, max(3, value // 5)), spread=6)


def add_all(bank, vi_names, vi_currencies):
    add_elements(bank)
    add_state_questions(bank)
    add_president_questions(bank)
    add_morse_questions(bank)
    add_sequence_questions(bank)
    add_generated_sequences(bank)
    add_roman(bank)
    add_units(bank)
    add_clock(bank)
    add_percent(bank)
    if bank.lang == EN:
        add_english_word_questions(bank)
    add_arithmetic(bank, 165)
    add_codes(bank, 360, vi_names, vi_currencies)
