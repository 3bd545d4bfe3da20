# Sourced by the tool's tests: a temporary work folder, the virtual scales
# started there (ended with the test), and a count of failed checks.
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"' EXIT

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# start_sim NAME OPTIONS...: starts a virtual scale; sets $port, its TCP
# port (IPv4 or IPv6), and $pty when it has one.
start_sim() {
  local name=$1
  shift
  "$sim" "$@" >"$work/$name.out" &
  pids+=($!)
  for _ in $(seq 100); do grep -q '^ready' "$work/$name.out" && break; sleep 0.1; done
  port=$(sed -n 's/^tcp .*:\([0-9]*\)$/\1/p' "$work/$name.out")
  pty=$(sed -n 's/^pty //p' "$work/$name.out")
  [ -n "$port$pty" ] || { echo "the virtual scale did not start: $(cat "$work/$name.out")" >&2; exit 1; }
}
