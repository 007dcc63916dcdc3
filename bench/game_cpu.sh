# Sourced by the bench scripts: the CPU a windowed run of the game spends on "Ame".
#   game_cpu SECONDS SETTLE LOG COMMAND...
# Starts COMMAND (the game with --measure-startup; its output goes to LOG.out and LOG.err,
# and LOG.out is watched for the first "Ame" frame), waits SETTLE seconds more, then prints
# the CPU seconds that its game thread (the thread whose id is the process id; SDL_mixer
# decodes the music on another) and the whole process used in the next SECONDS, and waits
# for the game to end. Prints nothing, and says why on stderr, when the game ends before
# its first "Ame" frame.
game_cpu_tick=$(getconf CLK_TCK)
# utime + stime of one thread, and of a process, in seconds.
thread_cpu() { awk -v t="$game_cpu_tick" '{sub(/^.*\) /, ""); print ($12 + $13) / t}' "/proc/$1/task/$2/stat"; }
process_cpu() { awk -v t="$game_cpu_tick" '{sub(/^.*\) /, ""); print ($12 + $13) / t}' "/proc/$1/stat"; }
game_cpu() {
  local secs=$1 settle=$2 log=$3
  shift 3
  "$@" > "$log.out" 2> "$log.err" &
  local pid=$!
  while ! grep -q first-ame-frame "$log.out" 2> /dev/null; do
    if ! kill -0 "$pid" 2> /dev/null; then
      echo "$log: the game ended before its first frame: $(tail -1 "$log.err")" >&2
      return 0
    fi
    sleep 0.02
  done
  sleep "$settle"
  local t0 p0 t1 p1
  t0=$(thread_cpu "$pid" "$pid"); p0=$(process_cpu "$pid")
  sleep "$secs"
  t1=$(thread_cpu "$pid" "$pid"); p1=$(process_cpu "$pid")
  wait "$pid" || true
  echo "$(echo "$t1 - $t0" | bc -l) $(echo "$p1 - $p0" | bc -l)"
}
