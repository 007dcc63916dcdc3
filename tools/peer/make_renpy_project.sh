#!/usr/bin/env bash
# Writes the peer we measure ourselves against: a minimal Ren'Py visual-novel project that
# shows one line of Japanese in a 540x960 window with a Japanese font and plays one music
# track (ours, so both sides decode the same file).
#   tools/peer/make_renpy_project.sh DIR MUSIC.ogg
# Run it with `renpy DIR`. With AME_PEER_REPORT=FILE set, the project appends
#   first-frame realtime=<epoch seconds>
# when its first frame is drawn and, AME_PEER_QUIT_AFTER seconds later (default 20),
#   on-line seconds=<s> cpu=<user+system seconds in that time>
# and quits.
set -euo pipefail
dir=${1:?usage: make_renpy_project.sh DIR MUSIC.ogg}
music=${2:?usage: make_renpy_project.sh DIR MUSIC.ogg}
font=/usr/share/fonts/opentype/ipaexfont-gothic/ipaexg.ttf
[ -f "$font" ] || font=$(fc-match -f '%{file}' ':lang=ja')
mkdir -p "$dir/game"
cp "$font" "$dir/game/japanese.ttf"
cp "$music" "$dir/game/music.ogg"
rm -f "$dir"/game/*.rpyc

cat > "$dir/game/options.rpy" <<'RPY'
init -10 python:
    config.screen_width = 540
    config.screen_height = 960
    config.window_title = "peer"
    config.save_directory = "ame-peer-measure"
    config.has_autosave = False
    config.developer = False
    style.default.font = "japanese.ttf"
    style.default.size = 32
RPY

# Debian's renpy 8.0.3 ships screen-language trees without end positions, which Python 3.11
# refuses to compile ("AST node line range ... is not valid") before the game starts. Mend
# the positions as each expression is compiled; nothing else about the engine changes.
cat > "$dir/game/00_python311_positions.rpy" <<'RPY'
init -1600 python:
    import ast as _peer_ast
    import renpy.sl2.slast as _peer_slast

    _peer_compile_expr = _peer_slast.compile_expr

    def _peer_mended_compile_expr(loc, node):
        for n in _peer_ast.walk(node):
            lineno = getattr(n, "lineno", None)
            if lineno is None:
                continue
            if getattr(n, "end_lineno", None) is None or n.end_lineno < lineno:
                n.end_lineno = lineno
            col = getattr(n, "col_offset", 0) or 0
            if n.end_lineno == lineno and (getattr(n, "end_col_offset", None) is None or n.end_col_offset < col):
                n.end_col_offset = col
        return _peer_compile_expr(loc, node)

    _peer_slast.compile_expr = _peer_mended_compile_expr
RPY

cat > "$dir/game/script.rpy" <<'RPY'
init python:
    import os, resource, time

    def _peer_cpu():
        u = resource.getrusage(resource.RUSAGE_SELF)
        return u.ru_utime + u.ru_stime

    class FirstFrame(renpy.Displayable):
        """Notes the moment the first frame is drawn, then stays out of the way."""
        seen = None

        def render(self, width, height, st, at):
            if FirstFrame.seen is None:
                FirstFrame.seen = (time.time(), _peer_cpu())
                report = os.environ.get("AME_PEER_REPORT")
                if report:
                    with open(report, "a") as f:
                        f.write("first-frame realtime=%.6f\n" % FirstFrame.seen[0])
            return renpy.Render(1, 1)

    def _peer_finish():
        report = os.environ.get("AME_PEER_REPORT")
        if report and FirstFrame.seen is not None:
            with open(report, "a") as f:
                f.write("on-line seconds=%.3f cpu=%.3f\n" % (time.time() - FirstFrame.seen[0],
                                                             _peer_cpu() - FirstFrame.seen[1]))
        renpy.quit()

    _peer_quit_after = float(os.environ.get("AME_PEER_QUIT_AFTER", "20"))

screen peer_quitter():
    timer _peer_quit_after action Function(_peer_finish)

label start:
    scene black
    show expression FirstFrame()
    play music "music.ogg"
    show screen peer_quitter
    "雨の日は、ここで少し休んでいこう。"
    return
RPY
echo "$dir"
