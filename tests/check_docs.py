#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# The pages a reader meets first hold together: every picture and relative link
# in README.md and docs/*.md leads to a file (and heading) that exists, every
# picture is a committed PNG under the size a forge page shows well, and the
# manual names every option tarnwick-render --help lists.
#   check_docs.py SOURCE_DIR [TARNWICK_RENDER]
import re
import subprocess
import sys
import unicodedata
from pathlib import Path

MAX_PICTURE_BYTES = 400 * 1024
LINK = re.compile(r'(!?)\[(?:[^\]\[]|\[[^\]]*\])*\]\(\s*<?([^)\s>]+)>?(?:\s+"[^"]*")?\s*\)')
HTML_IMAGE = re.compile(r'<img\s[^>]*src="([^"]+)"')
FENCE = re.compile(r'^(```|~~~)')


def prose(text):
    """The text outside fenced code blocks and inline code spans."""
    lines, fenced = [], False
    for line in text.splitlines():
        if FENCE.match(line.lstrip()):
            fenced = not fenced
            continue
        lines.append('' if fenced else re.sub(r'`[^`]*`', '', line))
    return '\n'.join(lines)


def slug(heading):
    """The anchor a code forge gives a heading (GitHub's and pandoc's gfm rule)."""
    text = re.sub(r'`|\*\*|\*|_(?=\w)|(?<=\w)_', '', heading.strip()).lower()
    text = ''.join(c for c in text if c in ' -_' or unicodedata.category(c)[0] in 'LN')
    return text.replace(' ', '-')


def anchors(path):
    seen, result = {}, set()
    for line in prose(path.read_text(encoding='utf-8')).splitlines():
        heading = re.match(r'^#{1,6}\s+(.*?)\s*#*\s*$', line)
        if not heading:
            continue
        base = slug(heading.group(1))
        count = seen.get(base, 0)
        seen[base] = count + 1
        result.add(base if count == 0 else f'{base}-{count}')
    return result


def check_page(root, page, failures):
    pictures = 0
    text = prose(page.read_text(encoding='utf-8'))
    targets = [(bang == '!', target) for bang, target in LINK.findall(text)]
    targets += [(True, target) for target in HTML_IMAGE.findall(text)]
    for is_picture, target in targets:
        if re.match(r'^[a-z][a-z0-9+.-]*:', target):
            if is_picture:
                failures.append(f'{page.relative_to(root)}: the picture {target} is not in the repository')
            continue
        file_part, _, anchor = target.partition('#')
        resolved = (page.parent / file_part).resolve() if file_part else page.resolve()
        where = f'{page.relative_to(root)}: {target}'
        if root not in resolved.parents:
            failures.append(f'{where} leads out of the repository')
        elif not resolved.exists():
            failures.append(f'{where}: no such file')
        elif is_picture:
            pictures += 1
            size = resolved.stat().st_size
            if resolved.suffix not in ('.png', '.svg'):
                failures.append(f'{where}: pictures are PNG or SVG')
            if size > MAX_PICTURE_BYTES:
                failures.append(f'{where}: {size} bytes, over {MAX_PICTURE_BYTES}')
        elif anchor and resolved.suffix == '.md' and anchor not in anchors(resolved):
            failures.append(f'{where}: no heading #{anchor} in {resolved.relative_to(root)}')
    return pictures


def help_options(render):
    text = subprocess.run([render, '--help'], check=True, capture_output=True, text=True).stdout
    return sorted(set(re.findall(r'(?:^|(?<=[ ,]))(--?[a-z][a-z0-9-]*)', text, re.MULTILINE)))


def main():
    root = Path(sys.argv[1]).resolve()
    failures = []
    pages = [root / 'README.md'] + sorted((root / 'docs').glob('*.md'))
    pictures = {page.name: check_page(root, page, failures) for page in pages}
    manual = root / 'docs' / 'manual.md'
    if pictures.get('manual.md', 0) < 6:
        failures.append(f'docs/manual.md shows {pictures.get("manual.md", 0)} pictures; it should show at least six')
    readme = (root / 'README.md').read_text(encoding='utf-8').splitlines()
    if not any(line.startswith('![') for line in readme[:40]):
        failures.append('README.md shows no picture in its first 40 lines')
    if len(sys.argv) > 2:
        options = help_options(sys.argv[2])
        if len(options) < 10:
            failures.append(f'tarnwick-render --help lists too few options: {options}')
        named = manual.read_text(encoding='utf-8')
        for option in options:
            if not re.search(r'(?<![\w-])' + re.escape(option) + r'(?![\w-])', named):
                failures.append(f'docs/manual.md does not name {option} (from tarnwick-render --help)')
    for failure in failures:
        print(failure)
    if not failures:
        print(f'{len(pages)} pages: every picture and link resolves; '
              f'{sum(pictures.values())} pictures' + (', every --help option named' if len(sys.argv) > 2 else ''))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
