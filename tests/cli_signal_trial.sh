#!/bin/bash
# Signal trial: stops `corvane convert` at random moments with each signal
# that must leave no temporary file, and counts the temporary files left.
#   tests/cli_signal_trial.sh CORVANE [RUNS] [FILES]
# For each of SIGINT SIGTERM SIGHUP SIGQUIT SIGPIPE, RUNS runs (default 100)
# of a folder conversion of FILES small files (default 20000) on 4 threads
# and RUNS runs of one large file, each stopped after a random delay within
# the time a whole run takes. Standard input comes from a pipe in half of
# the single-file runs, so that its copy in $TMPDIR is tried too. Exits 1
# when any run left a file behind or ended otherwise than by its signal or
# by finishing.
set -u
# Job control: without it a background job ignores SIGINT and SIGQUIT, and
# corvane keeps what it inherits ignored.
set -m
cli=$(realpath "$1")
runs=${2:-100}
files=${3:-20000}
work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-signal-trial.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src" "$work/spool"
export TMPDIR=$work/spool
ulimit -c 0  # SIGQUIT dumps no core
for ((i = 0; i < files; i++)); do echo "begin x := $i; { c } end;" >"$work/src/f$i.pas"; done
for ((i = 0; i < 400000; i++)); do echo "begin x := 'some text'; { a comment } end;"; done >"$work/big.pas"

# Milliseconds a whole run takes.
duration() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(((end - start) / 1000000 + 1))
}
batch_ms=$(cd "$work" && duration "$cli" convert -j 4 -o out src)
single_ms=$(cd "$work" && duration "$cli" convert big.pas -o big.htm)
echo "a whole run: folder ${batch_ms} ms, one file ${single_ms} ms"

left=0
odd=0
check() {  # what a run left; $1 names it, $2 is its status
  local found
  found=$(find "$work" -name '.corvane-*' -o -path "$work/spool/*" | head -5)
  if [[ -n $found ]]; then
    echo "LEFT by $1: $found"
    left=$((left + 1))
  fi
  if [[ $2 -ne 0 && $2 -ne $((128 + $3)) ]]; then
    echo "ODD end of $1: status $2"
    odd=$((odd + 1))
  fi
  find "$work" -name '.corvane-*' -delete
  rm -rf "$work/out" "$work/spool/"*
}
for sig in INT TERM HUP QUIT PIPE; do
  num=$(kill -l "$sig")
  for ((run = 0; run < runs; run++)); do
    (cd "$work" && exec "$cli" convert -j 4 -o out src >/dev/null 2>&1) 2>/dev/null &
    pid=$!
    sleep "$(printf '%d.%03d' $((RANDOM % batch_ms / 1000)) $((RANDOM % batch_ms % 1000)))"
    kill -s "$sig" "$pid" 2>/dev/null
    { wait "$pid"; } 2>/dev/null
    check "folder run $run, SIG$sig" $? "$num"

    if ((run % 2)); then
      (cd "$work" && exec "$cli" convert big.pas -o big.htm >/dev/null 2>&1) 2>/dev/null &
    else
      # Through a pipe, so that its copy in $TMPDIR is made; the job is
      # corvane itself all the same.
      (cd "$work" &&
        exec "$cli" convert --lang PASCAL -o big.htm - < <(cat big.pas) >/dev/null 2>&1) 2>/dev/null &
    fi
    pid=$!
    sleep "$(printf '%d.%03d' $((RANDOM % single_ms / 1000)) $((RANDOM % single_ms % 1000)))"
    kill -s "$sig" "$pid" 2>/dev/null
    { wait "$pid"; } 2>/dev/null
    status=$?
    check "single-file run $run, SIG$sig" "$status" "$num"
  done
  echo "SIG$sig: $runs folder runs and $runs single-file runs done"
done
echo "runs that left a file: $left; runs that ended oddly: $odd"
((left == 0 && odd == 0))
