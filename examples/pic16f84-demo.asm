; Korvane demo program for the PIC16F84: counts on PORTB, one step about every 0.2 s
; with a 4 MHz crystal, starting from a value kept in the data EEPROM.
;
; Assemble with gputils:  gpasm pic16f84-demo.asm   (gives pic16f84-demo.hex)

        list    p=16f84
        #include <p16f84.inc>
        errorlevel -302                 ; the bank switches below are deliberate

        __config _XT_OSC & _WDT_OFF & _PWRTE_ON & _CP_OFF

count_outer     equ     0x0C
count_inner     equ     0x0D

        org     0x0000
reset:
        goto    start

        org     0x0005
start:
        bsf     STATUS, RP0             ; bank 1
        clrf    TRISB                   ; PORTB all outputs
        bcf     STATUS, RP0             ; bank 0

        ; The start value: data EEPROM byte 0.
        clrf    EEADR
        bsf     STATUS, RP0
        bsf     EECON1, RD
        bcf     STATUS, RP0
        movf    EEDATA, W
        movwf   PORTB

loop:
        call    delay
        incf    PORTB, F
        goto    loop

; About 200 ms at 4 MHz: 200 x 1 ms.
delay:
        movlw   .200
        movwf   count_outer
delay_ms:
        movlw   .249
        movwf   count_inner
delay_inner:
        nop
        decfsz  count_inner, F
        goto    delay_inner
        decfsz  count_outer, F
        goto    delay_ms
        return

        ; Data EEPROM: the start value, then a short signature.
        org     0x2100
        de      0x01, "KORVANE", 0x00

        end
