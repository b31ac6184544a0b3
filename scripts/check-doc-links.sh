#!/usr/bin/env bash
# Checks that every relative link of the project's Markdown pages (the
# README, CONTRIBUTING.md, ARCHITECTURE.md, bench/README.md and docs/*.md)
# leads to a file that exists and, with a #fragment, to a heading of that
# page, as GitHub names its headings' anchors. Links outside the project
# (http:, https:, mailto:) are left alone.
#   scripts/check-doc-links.sh [PAGE.md...]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
export LC_ALL=C

pages=("$@")
((${#pages[@]})) || pages=(README.md CONTRIBUTING.md ARCHITECTURE.md bench/README.md docs/*.md)

# The text of PAGE outside fenced code blocks, without inline code.
prose() {
  awk '/^[[:space:]]*```/ { fenced = !fenced; next } !fenced' "$1" | sed 's/`[^`]*`//g'
}

# The anchors of PAGE's headings, one a line: lower case, without
# punctuation other than - and _, spaces as -, and -1, -2 ... after a
# heading's repeats.
anchors() {
  awk '/^[[:space:]]*```/ { fenced = !fenced; next } !fenced && /^#+ /' "$1" |
    sed -E 's/^#+ +//; s/ +#*$//' | tr '[:upper:]' '[:lower:]' | sed -E 's/[^a-z0-9 _-]//g; s/ /-/g' |
    awk '{ n = seen[$0]++; print (n ? $0 "-" n : $0) }'
}

broken=0
for page in "${pages[@]}"; do
  [[ -f $page ]] || fail "no page $page"
  folder=$(dirname "$page")
  while IFS= read -r target; do
    [[ $target =~ ^[a-z]+: ]] && continue
    path=${target%%#*}
    fragment=""
    [[ $target == *'#'* ]] && fragment=${target#*#}
    file=$page
    [[ -n $path ]] && file=$folder/$path
    if [[ ! -e $file ]]; then
      echo "$page: link to $target: there is no $file" >&2
      broken=1
    elif [[ -n $fragment ]] && ! anchors "$file" | grep -qxF -- "$fragment"; then
      echo "$page: link to $target: $file has no heading with the anchor #$fragment" >&2
      broken=1
    fi
  done < <(prose "$page" | grep -oE '\]\([^) ]+( "[^"]*")?\)' | sed -E 's/^\]\(//; s/( "[^"]*")?\)$//')
done
((broken == 0)) || fail "the links above lead nowhere"
echo "check-doc-links: every relative link of ${#pages[@]} pages leads to its file and heading"
