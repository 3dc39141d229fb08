"""Geography questions: capitals, continents, neighbours, area and population comparisons,
landlocked countries, currencies and cities.

Grades follow a country's place in the fame order (world.load_countries) and, for cities, the
city's size: what most players know sits in the low grades.  Wrong answers come from the same
part of the world and a similar fame first.
"""

import world

# Vietnamese names of the currencies of well-known countries, by ISO 4217 code.
VI_CURRENCY = {
    "USD": "Đô la Mỹ", "EUR": "Euro", "JPY": "Yên Nhật", "CNY": "Nhân dân tệ", "GBP": "Bảng Anh",
    "KRW": "Won Hàn Quốc", "KPW": "Won Triều Tiên", "VND": "Đồng Việt Nam", "THB": "Baht Thái",
    "LAK": "Kíp Lào", "KHR": "Riel Campuchia", "RUB": "Rúp Nga", "INR": "Rupee Ấn Độ",
    "CHF": "Franc Thụy Sĩ", "AUD": "Đô la Úc", "CAD": "Đô la Canada", "SGD": "Đô la Singapore",
    "MYR": "Ringgit Malaysia", "IDR": "Rupiah Indonesia", "PHP": "Peso Philippines",
    "MXN": "Peso Mexico", "BRL": "Real Brazil", "ARS": "Peso Argentina", "TRY": "Lira Thổ Nhĩ Kỳ",
    "SEK": "Krona Thụy Điển", "NOK": "Krone Na Uy", "DKK": "Krone Đan Mạch", "PLN": "Zloty Ba Lan",
    "CZK": "Koruna Séc", "HUF": "Forint Hungary", "ZAR": "Rand Nam Phi", "EGP": "Bảng Ai Cập",
    "SAR": "Riyal Ả Rập Xê Út", "AED": "Dirham UAE", "ILS": "Shekel Israel",
    "NZD": "Đô la New Zealand", "MNT": "Tugrik Mông Cổ",
    "GEL": "Lari Gruzia", "MMK": "Kyat Myanmar", "BDT": "Taka Bangladesh", "PKR": "Rupee Pakistan", "NGN": "Naira Nigeria",
    "KES": "Shilling Kenya", "UAH": "Hryvnia Ukraina", "IRR": "Rial Iran", "IQD": "Dinar Iraq",
    "KWD": "Dinar Kuwait", "CUP": "Peso Cuba", "CLP": "Peso Chile", "COP": "Peso Colombia",
    "PEN": "Sol Peru", "MAD": "Dirham Maroc", "DZD": "Dinar Algeria", "ETB": "Birr Ethiopia",
    "LKR": "Rupee Sri Lanka", "NPR": "Rupee Nepal", "BND": "Đô la Brunei", "RON": "Leu Romania",
    "BGN": "Lev Bulgaria", "ISK": "Króna Iceland", "QAR": "Riyal Qatar", "JOD": "Dinar Jordan",
}


def by_closeness(items, fame, key=lambda c: c.fame):
    return sorted(items, key=lambda c: (abs(key(c) - fame), key(c)))


def near_countries(target, countries, keep=lambda c: True):
    """Other countries, most plausible first: same subregion, same region, then the rest,
    each by closeness of fame."""
    others = [c for c in countries if c is not target and keep(c)]
    ring1 = [c for c in others if c.subregion == target.subregion]
    ring2 = [c for c in others if c.region == target.region and c not in ring1]
    ring3 = [c for c in others if c.region != target.region]
    return by_closeness(ring1, target.fame) + by_closeness(ring2, target.fame) + by_closeness(ring3, target.fame)


def grade(base, span, fame, bank):
    return base + span * fame + bank.rng.random()


def add_capitals(bank, countries):
    lang = bank.lang
    usable = [c for c in countries if c.capitals and c.a2 not in world.CAPITAL_SKIP]
    for c in usable:
        others = near_countries(c, usable)
        bank.add("capital", grade(1, 12, c.fame, bank),
                 bank.text(f"Thủ đô của {c.vi} là thành phố nào?", f"What is the capital of {c.en_text}?"),
                 c.capital(lang), [o.capital(lang) for o in others], exclude=c.capitals)
        same_capital = [o.name(lang) for o in usable if o.capital(lang) == c.capital(lang)]
        bank.add("capital", grade(2, 12, c.fame, bank),
                 bank.text(f"{c.capital(VI_LANG)} là thủ đô của quốc gia nào?",
                           f"{c.capital(EN_LANG)} is the capital of which country?"),
                 c.name(lang), [o.name(lang) for o in others], exclude=same_capital)


VI_LANG, EN_LANG = 1, 2


def add_continents(bank, countries, cities, places):
    lang = bank.lang
    names = world.CONTINENT_NAME[lang]
    # Continents that are easily confused come first.
    near = {"asia": ["oceania", "europe", "africa"], "europe": ["asia", "africa", "north_america"],
            "africa": ["asia", "europe", "south_america"], "north_america": ["south_america", "europe", "oceania"],
            "south_america": ["north_america", "africa", "europe"], "oceania": ["asia", "south_america", "north_america"]}
    for c in countries:
        if c.a2 in world.TRANSCONTINENTAL:
            continue
        wrong = [names[k] for k in near[c.continent] + world.CONTINENTS]
        bank.add("continent", grade(1, 10, c.fame, bank),
                 bank.text(f"{c.vi} nằm ở châu lục nào?", f"On which continent is {c.en_text}?"),
                 names[c.continent], wrong, spread=3)
    by_code = {c.a2: c for c in countries}
    for rank, (name, code, _, kind) in enumerate(cities[:900]):
        c = by_code[code]
        if c.a2 in world.TRANSCONTINENTAL or kind == "PPLC" or c.a2 == "VN":
            continue
        city = world.VI_CITY.get(name, name) if lang == VI_LANG else name
        wrong = [names[k] for k in near[c.continent] + world.CONTINENTS]
        fame = (rank / 900 + c.fame) / 2
        bank.add("continent", grade(4, 11, fame, bank),
                 bank.text(f"Thành phố {city} nằm ở châu lục nào?", f"On which continent is the city of {city}?"),
                 names[c.continent], wrong, spread=3,
                 # A place of the same name elsewhere makes its continent right too.
                 exclude=[names[by_code[p].continent] for p in places.get(name.lower(), ()) if p in by_code])


def add_neighbours(bank, countries):
    lang = bank.lang
    by_a3 = {c.a3: c for c in countries}
    for c in countries:
        borders = [by_a3[b] for b in sorted(c.borders) if b in by_a3]
        if not borders:
            continue
        borders.sort(key=lambda b: (b.fame, b.a2))
        right = borders[0]
        others = near_countries(c, countries, keep=lambda o: o.a3 not in c.borders)
        bank.add("neighbour", grade(2, 12, (c.fame + right.fame) / 2, bank),
                 bank.text(f"{c.vi} có chung đường biên giới trên bộ với quốc gia nào sau đây?",
                           f"Which of these countries shares a land border with {c.en_text}?"),
                 right.name(lang), [o.name(lang) for o in others])
        if len(borders) >= 3:
            strangers = near_countries(c, countries, keep=lambda o: o.a3 not in c.borders)
            bank.add("neighbour", grade(4, 11, c.fame, bank),
                     bank.text(f"Quốc gia nào sau đây không có chung đường biên giới với {c.vi}?",
                               f"Which of these countries does not border {c.en_text}?"),
                     strangers[0].name(lang), [b.name(lang) for b in borders])
        if len(borders) >= 2:
            # Two neighbours of a country that are not neighbours of each other.
            for second in borders[1:]:
                if second.a3 not in right.borders and right.a3 not in second.borders:
                    both = [o for o in countries if c.a3 in o.borders]
                    bank.add("neighbour", grade(5, 10, (c.fame + second.fame) / 2, bank),
                             bank.text(f"Quốc gia nào có chung đường biên giới với cả {right.vi} và {second.vi}?",
                                       f"Which country borders both {right.en_text} and {second.en_text}?"),
                             c.name(lang),
                             [o.name(lang) for o in near_countries(c, countries)
                              if not (o.a3 in right.borders and o.a3 in second.borders)],
                             exclude=[right.name(lang), second.name(lang)] + [
                                 o.name(lang) for o in countries if o.a3 in right.borders and o.a3 in second.borders])
                    break


def add_comparisons(bank, countries, category, value, margin, texts):
    """"Which of these is larger than X?" and the reverse: the right answer beats X by at
    least `margin` times, every wrong answer loses to X by as much, so rounding and the age of
    the data cannot make a second right answer."""
    lang = bank.lang
    known = [c for c in countries if value(c)]
    for c in known:
        v = value(c)
        for bigger, text in ((True, texts[0]), (False, texts[1])):
            winners = [o for o in known if (value(o) >= v * margin if bigger else value(o) * margin <= v)]
            losers = [o for o in known if (value(o) * margin <= v if bigger else value(o) >= v * margin)]
            if not winners or len(losers) < 3:
                continue
            winners = by_closeness(winners, c.fame)
            losers = by_closeness([o for o in losers if o.region == c.region] or losers, c.fame) + by_closeness(losers, c.fame)
            bank.add(category, grade(3, 11, c.fame, bank), text(c, lang),
                     winners[0].name(lang), [o.name(lang) for o in losers],
                     exclude=[o.name(lang) for o in winners])


# Landlocked but on the Caspian Sea, which some count as a coast: never in a coastline question.
CASPIAN = {"AZ", "KZ", "TM"}


def add_landlocked(bank, countries):
    lang = bank.lang
    countries = [c for c in countries if c.a2 not in CASPIAN]
    by_a3 = {c.a3: c for c in countries}
    for c in countries:
        borders = sorted((by_a3[b] for b in c.borders if b in by_a3), key=lambda b: (b.fame, b.a2))
        inland = [b for b in borders if b.landlocked]
        coastal = [b for b in borders if not b.landlocked]
        # One neighbour of a kind among three of the other kind, both ways round.
        for odd, rest, base, vi, en in (
                (inland, coastal, 5, "không giáp biển", "has no coastline"),
                (coastal, inland, 6, "giáp biển", "has a coastline")):
            if odd and len(rest) >= 3:
                bank.add("landlocked", grade(base, 15 - base, c.fame, bank),
                         bank.text(f"Nước láng giềng nào sau đây của {c.vi} {vi}?",
                                   f"Which of these neighbours of {c.en_text} {en}?"),
                         odd[0].name(lang), [b.name(lang) for b in rest],
                         exclude=[b.name(lang) for b in odd])
    inland = [c for c in countries if c.landlocked]
    coastal = [c for c in countries if not c.landlocked]
    for c in inland:
        others = near_countries(c, inland)
        seas = near_countries(c, coastal)
        if others:
            bank.add("landlocked", grade(4, 11, (c.fame + others[0].fame) / 2, bank),
                     bank.text(f"Giống như {c.vi}, quốc gia nào sau đây không giáp biển?",
                               f"Like {c.en_text}, which of these countries has no coastline?"),
                     others[0].name(lang), [o.name(lang) for o in seas])


def currency_name(lang, code, info):
    return world_currency_vi(code) if lang == VI_LANG else info.get("name", "").replace("United States dollar", "US dollar")


def world_currency_vi(code):
    return VI_CURRENCY.get(code)


def add_currencies(bank, countries):
    lang = bank.lang
    usable = [c for c in countries if len(c.currencies) == 1
              and all(currency_name(lang, k, v) for k, v in c.currencies.items())]
    users = {}
    for c in usable:
        for code in c.currencies:
            users.setdefault(code, []).append(c)
    for c in usable:
        code, info = next(iter(c.currencies.items()))
        right = currency_name(lang, code, info)
        kind = right.split()[0 if lang == VI_LANG else -1].lower()
        others = near_countries(c, usable, keep=lambda o: code not in o.currencies)
        names = [currency_name(lang, *next(iter(o.currencies.items()))) for o in others]
        # Other dollars for a dollar, other pesos for a peso, and so on.
        alike = [n for n in names if kind in n.lower()]
        bank.add("currency", grade(2, 12, c.fame, bank),
                 bank.text(f"Đơn vị tiền tệ chính thức của {c.vi} là gì?", f"What is the currency of {c.en_text}?"),
                 right, alike[:4] + names)
        if len(users[code]) == 1:
            bank.add("currency", grade(3, 12, c.fame, bank),
                     bank.text(f"{right} là đơn vị tiền tệ của quốc gia nào?", f"The {right} is the currency of which country?"),
                     c.name(lang), [o.name(lang) for o in others])


def add_cities(bank, countries, cities, places, limit=2100):
    lang = bank.lang
    added = 0
    by_code = {c.a2: c for c in countries}
    name_of = {c.a2: c.name(lang) for c in countries}
    ranked = [city for city in cities if city[3] != "PPLC" and not (lang == VI_LANG and city[1] == "VN")]
    for rank, (name, code, _, _) in enumerate(ranked):
        if added == limit:
            break
        c = by_code[code]
        city = world.VI_CITY.get(name, name) if lang == VI_LANG else name
        if normal_word(city) in (normal_word(n) for n in name_of.values()):
            continue  # a city named like a country (Singapore, Panama, ...)
        elsewhere = [name_of[p] for p in places.get(name.lower(), ()) if p in name_of]
        others = near_countries(c, countries)
        # Mostly the city's own size: a small city of a famous country is still hard.
        fame = 0.75 * min(1.0, rank / limit) + 0.25 * c.fame
        added += bank.add("city", grade(2, 13, fame, bank),
                          bank.text(f"Thành phố {city} thuộc quốc gia nào?", f"In which country is the city of {city}?"),
                          c.name(lang), [o.name(lang) for o in others], exclude=elsewhere)
    # "Which of these cities is in X?": its largest city besides the capital.
    largest = {}
    for city in ranked:
        largest.setdefault(city[1], city)
    for code, (name, _, _, _) in sorted(largest.items()):
        c = by_code[code]
        city = world.VI_CITY.get(name, name) if lang == VI_LANG else name
        foreign = [ci for ci in ranked if ci[1] != code and code not in places.get(ci[0].lower(), ())
                   and by_code[ci[1]].region == c.region]
        foreign.sort(key=lambda ci: (by_code[ci[1]].subregion != c.subregion, abs(by_code[ci[1]].fame - c.fame)))
        wrong = [world.VI_CITY.get(ci[0], ci[0]) if lang == VI_LANG else ci[0] for ci in foreign]
        bank.add("city", grade(3, 11, c.fame, bank),
                 bank.text(f"Thành phố nào sau đây thuộc {c.vi}?", f"Which of these cities is in {c.en_text}?"),
                 city, wrong)


def normal_word(text):
    return text.casefold().replace("thành phố ", "").strip()


def add_all(bank, countries, cities, places):
    add_capitals(bank, countries)
    add_continents(bank, countries, cities, places)
    add_neighbours(bank, countries)
    add_comparisons(bank, countries, "area", lambda c: c.area, 1.25, (
        lambda c, lang: (f"Quốc gia nào sau đây có diện tích lớn hơn {c.vi}?" if lang == VI_LANG
                         else f"Which of these countries is larger in area than {c.en_text}?"),
        lambda c, lang: (f"Quốc gia nào sau đây có diện tích nhỏ hơn {c.vi}?" if lang == VI_LANG
                         else f"Which of these countries is smaller in area than {c.en_text}?")))
    add_comparisons(bank, countries, "population", lambda c: c.population, 1.4, (
        lambda c, lang: (f"Quốc gia nào sau đây đông dân hơn {c.vi}?" if lang == VI_LANG
                         else f"Which of these countries has more people than {c.en_text}?"),
        lambda c, lang: (f"Quốc gia nào sau đây ít dân hơn {c.vi}?" if lang == VI_LANG
                         else f"Which of these countries has fewer people than {c.en_text}?")))
    add_landlocked(bank, countries)
    add_currencies(bank, countries)
    add_cities(bank, countries, cities, places)
