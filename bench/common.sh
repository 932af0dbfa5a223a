# Shared by the benchmarks (sourced): timing, medians, ratios, and Info-ZIP zip run like for like with our
# stored suffixes.

now() { date +%s.%N; }
# Runs the command and prints its wall time in seconds.
timed() { local t0; t0=$(now); "$@"; awk -v a="$(now)" -v b="$t0" 'BEGIN { printf "%.3f", a - b }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# The median of the numbers on standard input, one a line.
median() { sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# split_stored LIST SUFFIXES DEFLATED STORED: the paths of LIST (one a line) whose suffix is one of SUFFIXES
# (".png:.jpg:...", any letter case) go to STORED, the others to DEFLATED.
split_stored() {
  local pattern
  pattern=$(printf '%s' "$2" | tr ':' '\n' | sed 's/^\.//; s/\./\\./g' | paste -sd'|')
  grep -viE "\.($pattern)\$" "$1" > "$3" || true
  grep -iE "\.($pattern)\$" "$1" > "$4" || true
}

# zip_like_for_like PACKAGE DEFLATED STORED: Info-ZIP zip deflates at -9 what we deflate and stores (-0)
# what we store. In one run `zip -9 -n SUFFIXES` ignores the suffix list and deflates every file.
zip_like_for_like() {
  rm -f "$1"
  if [ -s "$2" ]; then zip -q -9 -j -P PW "$1" -@ < "$2"; fi
  if [ -s "$3" ]; then zip -q -0 -j -P PW "$1" -@ < "$3"; fi
}

# zip_one_step PACKAGE LIST SUFFIXES: the one-run form the benchmarks used before (it deflates the media too).
zip_one_step() { rm -f "$1"; zip -q -9 -j -P PW -n "$3" "$1" -@ < "$2"; }
