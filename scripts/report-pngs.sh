#!/usr/bin/env bash
# Renders the report pages as pictures into docs/reports/: every form (or the forms named, e.g.
# FRM_DE_BDTRGI2008) filled with a sample customer, company and test, written as PDF by the
# program's own code and turned into PNG by pdftoppm. A two-page form gives <form>-1.png and -2.png.
#   scripts/report-pngs.sh [FORM ...]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build --target tst_reports >/dev/null
pdfs=$(mktemp -d)
trap 'rm -rf "$pdfs"' EXIT
rows=()
for form in "$@"; do rows+=("pageChecks:$form"); done
[ ${#rows[@]} -eq 0 ] && rows=(pageChecks)
TQ5_REPORT_PDFS="$pdfs" QT_QPA_PLATFORM=offscreen build/tests/reports/tst_reports -class TReportPagesTest \
  "${rows[@]}" >/dev/null || echo "some page checks failed; the pictures show the pages as they are" >&2
mkdir -p docs/reports
for pdf in "$pdfs"/*.pdf; do
  [ -e "$pdf" ] || continue
  name=$(basename "$pdf" .pdf)
  if [ "$(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')" -gt 1 ]; then
    pdftoppm -png -r 60 "$pdf" "docs/reports/$name"
  else
    pdftoppm -png -r 60 -singlefile "$pdf" "docs/reports/$name"
  fi
  echo "docs/reports/$name"
done
