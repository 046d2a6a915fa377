# Sourced before the demo runs (by scripts/build.sh, with $root and $out
# set): the program sheet template the demo fills, a real .xlsx written by
# openpyxl, at the path the demo hands to excel_file_2010.
ledgerfill_demo_env() {
  if ! /usr/bin/python3 -c 'import openpyxl, PIL' 2>/dev/null; then
    echo "ledgerfill: python3-openpyxl or python3-pil missing, no template for the demo"
    return 0
  fi
  /usr/bin/python3 "$root/ledgerfill/tests/workbook/program_template.py" "$out/ledgerfill_sheet.xlsx" \
    "$out/.ledgerfill_logo.png" --demo || echo "ledgerfill: cannot write the demo's template"
  rm -f "$out/.ledgerfill_logo.png"
}
ledgerfill_demo_env
