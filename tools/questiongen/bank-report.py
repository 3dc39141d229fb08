#!/usr/bin/env python3
"""Markdown report of the built question banks: questions per bank, per grade and per category,
and a random sample of questions per language.

Reads the question files as the game and the server read them (BUILD/content/www/question/N.db,
the served practice bank, and BUILD/content/match/question/N.db, the private match bank); the
categories, which the question files do not carry, come from the TSV sources by question id.

Usage: bank-report.py [--build DIR] [--sample N] [--seed S]
"""

import argparse
import base64
import collections
import os
import random
import xml.etree.ElementTree as ElementTree

LANGUAGES = {1: "Vietnamese", 2: "English"}


def read_question_file(path):
    """(id, grade, question, answers) of every record, the right answer first."""
    questions = []
    for element in ElementTree.parse(path).getroot():
        fields = base64.b64decode(element.text or "").decode("utf-8").split("|")
        if len(fields) >= 7:
            questions.append((fields[0], int(fields[2]), fields[1], fields[3:7]))
    return questions


def read_categories(path):
    categories = {}
    with open(path, encoding="utf-8") as source:
        for line in source:
            if line.startswith("#") or not line.strip():
                continue
            fields = line.rstrip("\n").split("\t")
            categories[fields[0]] = fields[7] if len(fields) > 7 else ""
    return categories


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(root, "build", "release"))
    parser.add_argument("--sample", type=int, default=20)
    parser.add_argument("--seed", type=int, default=None, help="seed of the sample (default: a new one)")
    args = parser.parse_args()
    seed = args.seed if args.seed is not None else random.SystemRandom().randrange(1 << 30)
    chooser = random.Random(seed)

    banks = [("practice (served)", os.path.join(args.build, "content", "www"), os.path.join(root, "content", "questions")),
             ("match (private)", os.path.join(args.build, "content", "match"),
              os.path.join(root, "content", "questions", "match"))]
    for lang, language in LANGUAGES.items():
        print(f"## {language} (language {lang})\n")
        everything = []
        for name, built, source in banks:
            questions = read_question_file(os.path.join(built, "question", f"{lang}.db"))
            categories = read_categories(os.path.join(source, f"{lang}.tsv"))
            everything += [(name, categories.get(q[0], "?"), q) for q in questions]
            counts = collections.Counter(categories.get(q[0], "?") for q in questions)
            grades = collections.Counter(q[1] for q in questions)
            print(f"**{name}**: {len(questions)} questions; per grade 1-15: "
                  + ", ".join(str(grades[g]) for g in range(1, 16)) + "\n")
            print("| Category | Questions | Share |\n|---|---:|---:|")
            for category, count in counts.most_common():
                print(f"| {category} | {count} | {100 * count / len(questions):.1f} % |")
            print()
        print(f"Random sample of {args.sample} (seed {seed}), right answer first:\n")
        print("| Bank | Category | Grade | Question | Answers |\n|---|---|---:|---|---|")
        for name, category, (qid, grade, text, answers) in chooser.sample(everything, args.sample):
            print(f"| {name.split()[0]} | {category} | {grade} | {text} | **{answers[0]}** / "
                  + " / ".join(answers[1:]) + " |")
        print()


if __name__ == "__main__":
    main()
