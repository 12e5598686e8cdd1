# bash completion for korvanectl: subcommands, options, device names after --chip,
# manufacturers after --manufacturer and port names after --port.

_korvanectl_devices() {
    # The tool being completed lists its own catalogue; NAME and MANUFACTURER are its first columns.
    "$1" devices 2>/dev/null | awk -v column="$2" 'NR > 1 { print $column }'
}

_korvanectl_ports() {
    local port
    printf '%s\n' COM1 COM2 COM3 COM4 COM5 COM6 COM7 COM8 rfc2217:// tcp://
    for port in /dev/ttyUSB* /dev/ttyACM* /dev/serial/by-id/*; do
        [ -e "$port" ] && printf '%s\n' "$port"
    done
}

_korvanectl() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD-1]}
    local tool=${COMP_WORDS[0]}
    local subcommands="devices dump convert checksum disasm config ping identify firmware-checksum
        run-mode read write verify erase blank-check macro"
    COMPREPLY=()

    local command="" i
    for ((i = 1; i < COMP_CWORD; i++)); do
        case " $subcommands " in
            *" ${COMP_WORDS[i]} "*) command=${COMP_WORDS[i]}; break ;;
        esac
    done

    case $prev in
        --chip)
            mapfile -t COMPREPLY < <(compgen -W "$(_korvanectl_devices "$tool" 1)" -- "$cur")
            return ;;
        --manufacturer)
            mapfile -t COMPREPLY < <(compgen -W "$(_korvanectl_devices "$tool" 2 | sort -u)" -- "$cur")
            return ;;
        --port)
            mapfile -t COMPREPLY < <(compgen -W "$(_korvanectl_ports)" -- "$cur")
            # A network port's scheme is only the start of its name.
            if [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *:// ]]; then compopt -o nospace 2>/dev/null; fi
            return ;;
        --memory)
            # A comma-separated list: complete the memory after the last comma.
            local done_part="" last=$cur
            if [[ $cur == *,* ]]; then done_part=${cur%,*},; last=${cur##*,}; fi
            mapfile -t COMPREPLY < <(compgen -P "$done_part" -W "code data special" -- "$last")
            compopt -o nospace 2>/dev/null
            return ;;
        --range|--click|--output|--image)
            return ;;  # a value of the user's own; files come from the default completion
    esac

    if [ -z "$command" ]; then
        mapfile -t COMPREPLY < <(compgen -W "$subcommands --help --version" -- "$cur")
        return
    fi

    local options="--help"
    case $command in
        devices) options+=" --manufacturer --json" ;;
        dump) options+=" --chip --memory --json --yes" ;;
        convert) options+=" --chip --memory --yes" ;;
        checksum) options+=" --chip" ;;
        disasm) options+=" --chip --json --asm --yes" ;;
        config) options+=" --chip --click --ok --output --json --yes" ;;
        ping | identify | firmware-checksum) options+=" --port --json" ;;
        run-mode) options+=" --port --json" ;;
        read | verify) options+=" --chip --port --memory --range --yes --json" ;;
        write) options+=" --chip --port --memory --range --verify --serial --serial-file --repeat --repeat-check --yes --json" ;;
        erase | blank-check) options+=" --chip --port --memory --json" ;;
        macro) options+=" --chip --port --image --yes --json" ;;
    esac
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    elif [ "$command" = run-mode ]; then
        mapfile -t COMPREPLY < <(compgen -W "on off" -- "$cur")
    fi
    # Anything else is a file name: the default completion offers those.
}

complete -o default -F _korvanectl korvanectl
