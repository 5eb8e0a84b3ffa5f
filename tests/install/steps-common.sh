# What the scratch-root steps share; they source it.

# quiet COMMAND...: runs the command with its output kept back, shown only when it fails.
quiet() {
    if ! "$@" >/tmp/scratch/quiet.log 2>&1; then
        cat /tmp/scratch/quiet.log >&2
        return 1
    fi
}

# holds_open FILE [ARGUMENT...]: starts the installed program offscreen with the arguments and
# prints "yes" once it holds FILE open, as it does with its catalog for its whole run, or "no"
# when it has not after 20 seconds.
holds_open() {
    file=$1
    shift
    QT_QPA_PLATFORM=offscreen /usr/bin/quandor-hilfe "$@" >/dev/null 2>&1 &
    pid=$!
    answer=no
    for _ in $(seq 1 600); do
        if ls -l "/proc/$pid/fd" 2>/dev/null | grep -q " -> $file\$"; then
            answer=yes
            break
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo "$answer"
}
