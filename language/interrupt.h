// interrupt.h - the interrupt handler: a last chance for the program
// through its optional definition `shut`, then exit status 1.
//
// The signal handler only notes the interrupt; the machine loops and the
// entry act on it between steps, where no node or table is half changed.
// shut is evaluated with a fresh binding context (bindings/context.h), as
// on a thread of its own.
#pragma once

// Installs the handler for SIGINT (without SA_RESTART).
void install_interrupt_handler();
// Acts on a noted interrupt now, if there is one; never returns then.
void act_on_interrupt();
