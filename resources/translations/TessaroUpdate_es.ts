<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es">
<context>
    <name>BackupStore</name>
    <message>
        <source>The backup folder %1 cannot be made.</source>
        <translation>No se puede crear la carpeta de copias de seguridad %1.</translation>
    </message>
    <message>
        <source>The backup folder %1 cannot be written: %2</source>
        <translation>No se puede escribir en la carpeta de copias de seguridad %1: %2</translation>
    </message>
    <message>
        <source>The backup folder %1 has no room for a backup: %2 bytes are free, %3 are needed.</source>
        <translation>La carpeta de copias de seguridad %1 no tiene espacio para una copia: hay %2 bytes libres y se necesitan %3.</translation>
    </message>
    <message>
        <source>The backup %1 was taken, but it cannot be read: %2</source>
        <translation>La copia de seguridad %1 se hizo, pero no se puede leer: %2</translation>
    </message>
    <message>
        <source>The backup %1 was taken, but its description could not be written, so no older backup was deleted: %2</source>
        <translation>La copia de seguridad %1 se hizo, pero no se pudo escribir su descripción, así que no se borró ninguna copia anterior: %2</translation>
    </message>
</context>
<context>
    <name>BenchMode</name>
    <message>
        <source>Nothing has been recorded yet.</source>
        <translation>Todavía no se ha registrado nada.</translation>
    </message>
    <message>
        <source>Record saved as %1</source>
        <translation>Registro guardado como %1</translation>
    </message>
    <message>
        <source>failed (error code %1)</source>
        <extracomment>A result in the bench&apos;s list: %1 is the engine&apos;s error code.</extracomment>
        <translation>falló (código de error %1)</translation>
    </message>
    <message>
        <source>already up to date</source>
        <extracomment>A result in the bench&apos;s list: the instrument already held this firmware.</extracomment>
        <translation>ya está actualizado</translation>
    </message>
    <message>
        <source>updated</source>
        <extracomment>A result in the bench&apos;s list.</extracomment>
        <translation>actualizado</translation>
    </message>
    <message>
        <source>(no serial number)</source>
        <translation>(sin número de serie)</translation>
    </message>
    <message>
        <source>pages rewritten: %1</source>
        <extracomment>In the bench&apos;s list: %1 is how many flash pages the update rewrote.</extracomment>
        <translation>páginas reescritas: %1</translation>
    </message>
    <message>
        <source>Connect the next instrument.</source>
        <translation>Conecte el siguiente instrumento.</translation>
    </message>
    <message>
        <source>Updating the instrument...</source>
        <translation>Actualizando el instrumento...</translation>
    </message>
    <message>
        <source>Unplug the instrument to go on with the next one.</source>
        <translation>Desconecte el instrumento para continuar con el siguiente.</translation>
    </message>
    <message>
        <source>The bench is stopped: see what failed, then press Continue.</source>
        <translation>La serie está detenida: revise qué falló y pulse Continuar.</translation>
    </message>
    <message>
        <source>%1 updated · %2 already up to date · %3 failed</source>
        <extracomment>The bench&apos;s results so far: %1 instruments updated, %2 that already held the firmware, %3 failed.</extracomment>
        <translation>%1 actualizados · %2 ya actualizados · %3 fallidos</translation>
    </message>
    <message>
        <source>The service record %1 could not be written: %2</source>
        <translation>No se pudo escribir el registro de servicio %1: %2</translation>
    </message>
    <message>
        <source>The service record %1 could not be written: its folder cannot be made.</source>
        <translation>No se pudo escribir el registro de servicio %1: no se puede crear su carpeta.</translation>
    </message>
    <message>
        <source>The service record %1 could not be read: %2</source>
        <translation>No se pudo leer el registro de servicio %1: %2</translation>
    </message>
    <message>
        <source>The record could not be saved as %1: %2</source>
        <translation>No se pudo guardar el registro como %1: %2</translation>
    </message>
</context>
<context>
    <name>BenchPanel</name>
    <message>
        <source>Update each instrument as it is connected</source>
        <extracomment>Switch for technicians: every instrument that is plugged in is updated with the chosen file, one after another.</extracomment>
        <translation>Actualizar cada instrumento al conectarlo</translation>
    </message>
    <message>
        <source>Not available with Erase all memory.</source>
        <translation>No disponible con «Borrar toda la memoria».</translation>
    </message>
    <message>
        <source>Continue</source>
        <extracomment>Button: the technician has seen the failure; the bench goes on with the next instrument.</extracomment>
        <translation>Continuar</translation>
    </message>
    <message>
        <source>Save record…</source>
        <extracomment>Button: copies the service record (a CSV file of every update) to a file the user chooses.</extracomment>
        <translation>Guardar registro…</translation>
    </message>
    <message>
        <source>Save the service record</source>
        <extracomment>Title of the dialog that saves a copy of the service record.</extracomment>
        <translation>Guardar el registro de servicio</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>Archivos CSV (*.csv)</translation>
    </message>
</context>
<context>
    <name>ChosenFileLines</name>
    <message>
        <source>%1 · %2 bytes · SHA-256 %3…</source>
        <translation>%1 · %2 bytes · SHA-256 %3…</translation>
    </message>
    <message>
        <source>%1 is refused. %2</source>
        <translation>Se rechaza %1. %2</translation>
    </message>
</context>
<context>
    <name>CloseRefusal</name>
    <message>
        <source>Update in progress</source>
        <translation>Actualización en curso</translation>
    </message>
    <message>
        <source>Closing now would leave the instrument half-written. Please wait until the update has ended.</source>
        <translation>Si cierra ahora, el instrumento quedará a medio escribir. Espere a que termine la actualización.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
</context>
<context>
    <name>DFUUpdater</name>
    <message>
        <source>DFU Device: Not Detected</source>
        <translation>Dispositivo DFU: no detectado</translation>
    </message>
    <message>
        <source>DFU Device: Detected</source>
        <translation>Dispositivo DFU: detectado</translation>
    </message>
    <message>
        <source>DFU Device: %1 instruments detected. Connect one at a time.</source>
        <translation>Dispositivo DFU: se detectaron %1 instrumentos. Conecte solo uno a la vez.</translation>
    </message>
    <message>
        <source>DFU Device: Not Detected..</source>
        <translation>Dispositivo DFU: no detectado..</translation>
    </message>
    <message>
        <source>DFU Device: Not Detected...</source>
        <translation>Dispositivo DFU: no detectado...</translation>
    </message>
    <message>
        <source>Firmware programming failed with error code: %1</source>
        <translation>La programación del firmware falló con el código de error: %1</translation>
    </message>
    <message>
        <source>Update success! Please power cycle your device.</source>
        <translation>¡Actualización correcta! Apague y vuelva a encender el instrumento.</translation>
    </message>
    <message>
        <source>Erasing all memory...</source>
        <translation>Borrando toda la memoria...</translation>
    </message>
    <message>
        <source>Memory erase failed with error code: %1</source>
        <translation>El borrado de la memoria falló con el código de error: %1</translation>
    </message>
    <message>
        <source>Memory erase successful! You can now program the device.</source>
        <translation>¡Memoria borrada correctamente! Ya puede programar el instrumento.</translation>
    </message>
    <message>
        <source>Device restart failed with error code: %1</source>
        <translation>El reinicio del instrumento falló con el código de error: %1</translation>
    </message>
    <message>
        <source>Device restart successful!</source>
        <translation>¡Instrumento reiniciado correctamente!</translation>
    </message>
    <message>
        <source>Install the driver: Hardware &gt; Install Driver.</source>
        <translation>Instale el controlador: Hardware &gt; Instalar controlador.</translation>
    </message>
    <message>
        <source>DFU Device: Found but access was denied (%1).</source>
        <translation>Dispositivo DFU: encontrado, pero se denegó el acceso (%1).</translation>
    </message>
    <message>
        <source>DFU Device: Found but busy (%1).</source>
        <translation>Dispositivo DFU: encontrado, pero ocupado (%1).</translation>
    </message>
    <message>
        <source>Another program holds the instrument: close it and the update can go on.</source>
        <translation>Otro programa está usando el instrumento: ciérrelo para que la actualización pueda continuar.</translation>
    </message>
    <message>
        <source>DFU Device: Found but cannot be opened (%1).</source>
        <translation>Dispositivo DFU: encontrado, pero no se puede abrir (%1).</translation>
    </message>
    <message>
        <source>Unplug the instrument, plug it in again and check the cable.</source>
        <translation>Desconecte el instrumento, vuelva a conectarlo y compruebe el cable.</translation>
    </message>
    <message>
        <source>The udev rule %1 gives the user logged in at the machine access: check that it is installed, then plug the instrument in again.</source>
        <translation>La regla udev %1 da acceso al usuario que ha iniciado sesión en el equipo: compruebe que está instalada y vuelva a conectar el instrumento.</translation>
    </message>
    <message>
        <source>The update stopped part way. The instrument stays in update mode and it is safe to try again: check the USB cable and press Try again.</source>
        <translation>La actualización se detuvo a medias. El instrumento sigue en modo de actualización y es seguro volver a intentarlo: compruebe el cable USB y pulse Reintentar.</translation>
    </message>
    <message>
        <source>The firmware file could not be used, and nothing was written: the instrument is unchanged. Choose the file again or another one.</source>
        <translation>No se pudo usar el archivo de firmware y no se escribió nada: el instrumento no ha cambiado. Vuelva a seleccionar el archivo u otro.</translation>
    </message>
    <message>
        <source>This user may not open the instrument, and nothing was written.</source>
        <translation>Este usuario no tiene permiso para abrir el instrumento, y no se escribió nada.</translation>
    </message>
    <message>
        <source>Another program holds the instrument, and nothing was written: close it and press Try again.</source>
        <translation>Otro programa está usando el instrumento y no se escribió nada: ciérrelo y pulse Reintentar.</translation>
    </message>
    <message>
        <source>TessaroStation PRO found, running its firmware</source>
        <translation>TessaroStation PRO encontrado, ejecutando su firmware</translation>
    </message>
    <message>
        <source>Switching to update mode...</source>
        <translation>Cambiando al modo de actualización...</translation>
    </message>
    <message>
        <source>Switching to update mode failed with error code: %1</source>
        <translation>Error al cambiar al modo de actualización, código de error: %1</translation>
    </message>
    <message>
        <source>TessaroStation PRO, in update mode</source>
        <translation>TessaroStation PRO, en modo de actualización</translation>
    </message>
    <message>
        <source>TessaroStation PRO, running its firmware</source>
        <translation>TessaroStation PRO, ejecutando su firmware</translation>
    </message>
    <message>
        <source>TessaroStation PRO, serial %1, in update mode</source>
        <extracomment>%1 is the instrument&apos;s serial number.</extracomment>
        <translation>TessaroStation PRO, número de serie %1, en modo de actualización</translation>
    </message>
    <message>
        <source>TessaroStation PRO, serial %1, running its firmware</source>
        <translation>TessaroStation PRO, número de serie %1, ejecutando su firmware</translation>
    </message>
    <message>
        <source>Switch to update mode restarts it in update mode, ready for the update.</source>
        <translation>El botón Cambiar al modo de actualización lo reinicia en modo de actualización, listo para actualizarlo.</translation>
    </message>
    <message>
        <source>Serial %1. Switch to update mode restarts it in update mode, ready for the update.</source>
        <extracomment>%1 is the instrument&apos;s serial number.</extracomment>
        <translation>Número de serie %1. El botón Cambiar al modo de actualización lo reinicia en modo de actualización, listo para actualizarlo.</translation>
    </message>
    <message>
        <source>Connect the instrument to this computer with its USB cable. An instrument that is running its firmware is switched to update mode from here.</source>
        <translation>Conecte el instrumento a este ordenador con su cable USB. Un instrumento que está ejecutando su firmware se cambia al modo de actualización desde aquí.</translation>
    </message>
    <message>
        <source>The update stopped part way, and the instrument is not found now. Plug it back in: it comes back in update mode, and Try again is enabled once it is back.</source>
        <translation>La actualización se detuvo a medias y ahora no se encuentra el instrumento. Vuelva a conectarlo: volverá en modo de actualización, y Reintentar se habilitará en cuanto esté de vuelta.</translation>
    </message>
    <message>
        <source>Nothing was written: the instrument is unchanged and safe to unplug. One instrument in update mode is found now: press Try again.</source>
        <translation>No se escribió nada: el instrumento no ha cambiado y es seguro desconectarlo. Ahora se encuentra un instrumento en modo de actualización: pulse Reintentar.</translation>
    </message>
    <message>
        <source>Nothing was written: the instrument is unchanged and safe to unplug. Connect one instrument in update mode, and Try again is enabled once it is found.</source>
        <translation>No se escribió nada: el instrumento no ha cambiado y es seguro desconectarlo. Conecte un instrumento en modo de actualización; Reintentar se habilitará en cuanto se encuentre.</translation>
    </message>
    <message>
        <source>The instrument stopped answering, and nothing was written: it is unchanged.</source>
        <translation>El instrumento dejó de responder y no se escribió nada: no ha cambiado.</translation>
    </message>
    <message>
        <source>The instrument answered with an error, and nothing was written: it is unchanged.</source>
        <translation>El instrumento respondió con un error y no se escribió nada: no ha cambiado.</translation>
    </message>
    <message>
        <source>Press Try again. If the error comes back, unplug the instrument, plug it in again and try once more; if it still fails, contact service.</source>
        <translation>Pulse Reintentar. Si el error vuelve a aparecer, desconecte el instrumento, vuelva a conectarlo e inténtelo de nuevo; si sigue fallando, contacte con el servicio técnico.</translation>
    </message>
    <message>
        <source>Plug it back in, and Try again is enabled once it is found.</source>
        <translation>Vuelva a conectarlo; Reintentar se habilitará en cuanto se encuentre.</translation>
    </message>
    <message>
        <source>Attempt %1 · %2</source>
        <extracomment>%1 counts the updates started with this file on this instrument, %2 is when the last one started.</extracomment>
        <translation>Intento %1 · %2</translation>
    </message>
    <message>
        <source>Nothing was written: the instrument is unchanged. Make room in the backup folder or make it writable, then press Try again.</source>
        <translation>No se escribió nada: el instrumento no ha cambiado. Libere espacio en la carpeta de copias de seguridad o permita escribir en ella y pulse Reintentar.</translation>
    </message>
    <message>
        <source>The backup %1 is damaged: it is no longer the image that was saved.</source>
        <translation>La copia de seguridad %1 está dañada: ya no es la imagen que se guardó.</translation>
    </message>
    <message>
        <source>Nothing was written: the instrument is unchanged. Choose another backup.</source>
        <translation>No se escribió nada: el instrumento no ha cambiado. Elija otra copia de seguridad.</translation>
    </message>
    <message>
        <source>Restore complete! Please power cycle your device.</source>
        <translation>¡Restauración completada! Apague y vuelva a encender el instrumento.</translation>
    </message>
    <message>
        <source>Restoring the backup failed with error code: %1</source>
        <translation>La restauración de la copia de seguridad falló con el código de error: %1</translation>
    </message>
</context>
<context>
    <name>DetailsDialog</name>
    <message>
        <source>Engine output of the last update</source>
        <extracomment>Title of the dialog that shows the log of the last update&apos;s programming run.</extracomment>
        <translation>Salida del motor en la última actualización</translation>
    </message>
    <message>
        <source>Copy</source>
        <extracomment>Button: copies the log to the clipboard.</extracomment>
        <translation>Copiar</translation>
    </message>
    <message>
        <source>Close</source>
        <extracomment>Button: closes the log dialog.</extracomment>
        <translation>Cerrar</translation>
    </message>
</context>
<context>
    <name>DriverInstallerNotice</name>
    <message>
        <source>Driver installer not found</source>
        <extracomment>Title of the message shown when Hardware &gt; Install Driver finds no installer beside the program.</extracomment>
        <translation>No se encontró el instalador del controlador</translation>
    </message>
    <message>
        <source>Driver installer could not be started</source>
        <extracomment>Title of the message shown when the installer is there but the system would not start it.</extracomment>
        <translation>No se pudo iniciar el instalador del controlador</translation>
    </message>
    <message>
        <source>&quot;KorvelinDfuDriverInstaller.exe&quot; is in %1, but the system refused to start it. Check that the file is complete and that programs may be run from that folder, then choose Hardware &gt; Install Driver again.</source>
        <extracomment>%1 is the folder that holds the program and the installer.</extracomment>
        <translation>«KorvelinDfuDriverInstaller.exe» está en %1, pero el sistema se negó a iniciarlo. Compruebe que el archivo esté completo y que se puedan ejecutar programas desde esa carpeta; después elija de nuevo Hardware &gt; Instalar controlador.</translation>
    </message>
    <message>
        <source>TessaroUpdate looks for &quot;KorvelinDfuDriverInstaller.exe&quot; in %2, but it is not there. That program installs the WinUSB driver for the instrument&apos;s boot loader (%1) and for the DFU interface of the running instrument. Place it beside TessaroUpdate.exe and choose Hardware &gt; Install Driver again.</source>
        <extracomment>%1 is the boot loader&apos;s device identifier, %2 the folder that holds the program. Keep the file names, the identifier and the menu&apos;s path as they are.</extracomment>
        <translation>TessaroUpdate busca «KorvelinDfuDriverInstaller.exe» en %2, pero no está allí. Ese programa instala el controlador WinUSB para el cargador de arranque del instrumento (%1) y para la interfaz DFU del instrumento en funcionamiento. Colóquelo junto a TessaroUpdate.exe y elija de nuevo Hardware &gt; Instalar controlador.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
</context>
<context>
    <name>ElapsedLabel</name>
    <message>
        <source>%1 elapsed</source>
        <extracomment>%1 is the time since the update started, as minutes:seconds.</extracomment>
        <translation>%1 transcurrido</translation>
    </message>
</context>
<context>
    <name>EraseConfirmation</name>
    <message>
        <source>Erase all memory?</source>
        <extracomment>Title of the question asked before an update that erases the whole flash.</extracomment>
        <translation>¿Borrar toda la memoria?</translation>
    </message>
    <message>
        <source>The update will wipe the instrument&apos;s whole flash, the settings stored above the firmware included. They cannot be brought back.</source>
        <translation>La actualización borrará toda la memoria flash del instrumento, incluidos los ajustes guardados por encima del firmware. No se podrán recuperar.</translation>
    </message>
    <message>
        <source>Erase and update</source>
        <extracomment>Button: confirms the update that erases the whole flash first.</extracomment>
        <translation>Borrar y actualizar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
</context>
<context>
    <name>EraseSwitch</name>
    <message>
        <source>Erase all memory</source>
        <extracomment>Switch: erases the instrument&apos;s whole flash, not only the part the firmware needs.</extracomment>
        <translation>Borrar toda la memoria</translation>
    </message>
    <message>
        <source>Wipes the whole flash, the settings stored above the firmware included.</source>
        <translation>Borra toda la memoria flash, incluidos los ajustes guardados por encima del firmware.</translation>
    </message>
</context>
<context>
    <name>FirmwareCheck</name>
    <message>
        <source>The file %1 cannot be found.</source>
        <translation>No se encuentra el archivo %1.</translation>
    </message>
    <message>
        <source>The file is empty.</source>
        <translation>El archivo está vacío.</translation>
    </message>
    <message>
        <source>The file cannot be read: %1</source>
        <translation>No se puede leer el archivo: %1</translation>
    </message>
    <message>
        <source>The file has %1 bytes, more than the instrument&apos;s application area holds (%2 bytes).</source>
        <translation>El archivo tiene %1 bytes, más de los que caben en el área de aplicación del instrumento (%2 bytes).</translation>
    </message>
    <message>
        <source>It is too short to hold a vector table.</source>
        <translation>Es demasiado corto para contener una tabla de vectores.</translation>
    </message>
    <message>
        <source>Its initial stack pointer %1 is not a word-aligned address from 0x20000000 to 0x20020000.</source>
        <translation>Su puntero de pila inicial %1 no es una dirección alineada a palabra entre 0x20000000 y 0x20020000.</translation>
    </message>
    <message>
        <source>Its reset handler %1 is not an odd (Thumb) address from 0x08000000 to 0x0807BFFF.</source>
        <translation>Su manejador de reinicio %1 no es una dirección impar (Thumb) entre 0x08000000 y 0x0807BFFF.</translation>
    </message>
    <message>
        <source>This file is not firmware for the TessaroStation PRO</source>
        <translation>Este archivo no es firmware para la TessaroStation PRO</translation>
    </message>
</context>
<context>
    <name>FirmwareFileDialog</name>
    <message>
        <source>Choose a firmware file</source>
        <translation>Elegir un archivo de firmware</translation>
    </message>
    <message>
        <source>Firmware Files (*.bin)</source>
        <translation>Archivos de firmware (*.bin)</translation>
    </message>
</context>
<context>
    <name>HardwareMenuBar</name>
    <message>
        <source>Hardware</source>
        <extracomment>Menu of the instrument&apos;s hardware, which holds the driver installation.</extracomment>
        <translation>Hardware</translation>
    </message>
    <message>
        <source>Install Driver</source>
        <translation>Instalar controlador</translation>
    </message>
</context>
<context>
    <name>PrivateFirmwareCopy</name>
    <message>
        <source>The firmware could not be copied for the engine: %1</source>
        <translation>No se pudo copiar el firmware para el motor: %1</translation>
    </message>
</context>
<context>
    <name>RestoreDialog</name>
    <message>
        <source>Restore a backup</source>
        <extracomment>Title of the dialog that lists the instrument&apos;s backups.</extracomment>
        <translation>Restaurar una copia de seguridad</translation>
    </message>
    <message>
        <source>%1 · firmware %2…</source>
        <extracomment>%1 is when the backup was taken, %2 the start of the SHA-256 of the firmware it holds.</extracomment>
        <translation>%1 · firmware %2…</translation>
    </message>
    <message>
        <source>complete</source>
        <extracomment>A backup whose firmware carries the success flag.</extracomment>
        <translation>completo</translation>
    </message>
    <message>
        <source>incomplete firmware</source>
        <extracomment>A backup taken while the instrument held no complete firmware (no success flag).</extracomment>
        <translation>firmware incompleto</translation>
    </message>
    <message>
        <source>instrument %1</source>
        <extracomment>%1 is the serial number of the instrument a backup was taken from.
----------
How a backup&apos;s instrument is named in a question: %1 is its serial number.</extracomment>
        <translation>instrumento %1</translation>
    </message>
    <message>
        <source>instrument without a serial number</source>
        <extracomment>A backup of an instrument that reported no serial number.</extracomment>
        <translation>instrumento sin número de serie</translation>
    </message>
    <message>
        <source>There is no backup yet. Every update saves one before it changes the instrument.</source>
        <translation>Todavía no hay ninguna copia de seguridad. Cada actualización guarda una antes de modificar el instrumento.</translation>
    </message>
    <message>
        <source>Restore</source>
        <extracomment>Button: writes the chosen backup back to the instrument.</extracomment>
        <translation>Restaurar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>A backup of another instrument</source>
        <extracomment>Title of the question asked before a backup of another instrument is written.</extracomment>
        <translation>Copia de seguridad de otro instrumento</translation>
    </message>
    <message>
        <source>This backup was taken from %1, and the attached instrument reports no serial number, so it cannot be told whether they are the same. Restore it anyway? Its firmware and settings replace the attached instrument&apos;s.</source>
        <extracomment>%1 is the serial number of the instrument the backup was taken from (or a note that it had none).</extracomment>
        <translation>Esta copia de seguridad se tomó de %1, y el instrumento conectado no indica ningún número de serie, así que no se puede saber si son el mismo. ¿Restaurarla de todos modos? Su firmware y sus ajustes sustituyen a los del instrumento conectado.</translation>
    </message>
    <message>
        <source>This backup was taken from %1, but the attached instrument is %2. Restore it anyway? Its firmware and settings replace the attached instrument&apos;s.</source>
        <extracomment>%1 is the serial number of the instrument the backup was taken from (or a note that it had none), %2 the attached instrument&apos;s.</extracomment>
        <translation>Esta copia de seguridad se tomó de %1, pero el instrumento conectado es %2. ¿Restaurarla de todos modos? Su firmware y sus ajustes sustituyen a los del instrumento conectado.</translation>
    </message>
    <message>
        <source>an instrument without a serial number</source>
        <translation>un instrumento sin número de serie</translation>
    </message>
    <message>
        <source>Restore anyway</source>
        <extracomment>Button: restores a backup of another instrument after all.</extracomment>
        <translation>Restaurar de todos modos</translation>
    </message>
</context>
<context>
    <name>RestoreEntry</name>
    <message>
        <source>Restore a backup…</source>
        <extracomment>Button: lists the attached instrument&apos;s backups to write one back.</extracomment>
        <translation>Restaurar una copia de seguridad…</translation>
    </message>
</context>
<context>
    <name>RunningUpdate</name>
    <message>
        <source>Do not unplug the instrument until the update has ended.</source>
        <translation>No desconecte el instrumento hasta que termine la actualización.</translation>
    </message>
    <message>
        <source>%1 · %2% of the update</source>
        <extracomment>%1 is the stage of the update (such as Programming), %2 how much of the whole update is done.</extracomment>
        <translation>%1 · %2 % de la actualización</translation>
    </message>
</context>
<context>
    <name>StatusLines</name>
    <message>
        <source>Updating firmware...</source>
        <translation>Actualizando el firmware...</translation>
    </message>
    <message>
        <source>Restoring the backup...</source>
        <translation>Restaurando la copia de seguridad...</translation>
    </message>
</context>
<context>
    <name>UnansweredNotice</name>
    <message>
        <source>The instrument has not answered for %1 s. Do not unplug it.</source>
        <extracomment>%1 counts the seconds since the instrument last moved the update on.</extracomment>
        <translation>El instrumento no responde desde hace %1 s. No lo desconecte.</translation>
    </message>
</context>
<context>
    <name>UpdateButtons</name>
    <message>
        <source>Switch to update mode</source>
        <extracomment>Button: restarts the instrument that runs its firmware in its boot loader, ready for an update.</extracomment>
        <translation>Cambiar al modo de actualización</translation>
    </message>
    <message>
        <source>Update another instrument</source>
        <extracomment>Button after a successful update: clears the result for the next instrument, keeping the file and the erase choice.</extracomment>
        <translation>Actualizar otro instrumento</translation>
    </message>
    <message>
        <source>Try again</source>
        <extracomment>Button after a failed update: starts it again with the same file.</extracomment>
        <translation>Reintentar</translation>
    </message>
    <message>
        <source>Start Firmware Update</source>
        <translation>Iniciar actualización</translation>
    </message>
    <message>
        <source>Locate firmware.bin</source>
        <extracomment>Button: opens the file dialog. firmware.bin is the file&apos;s name; keep it as it is.</extracomment>
        <translation>Seleccionar firmware.bin</translation>
    </message>
    <message>
        <source>Choose another file</source>
        <translation>Elegir otro archivo</translation>
    </message>
    <message>
        <source>Details</source>
        <extracomment>Button: opens the log of the last update.</extracomment>
        <translation>Detalles</translation>
    </message>
</context>
<context>
    <name>UpdateProgressBar</name>
    <message>
        <source>Stopped: %1</source>
        <extracomment>What a screen reader hears of the bar after a failed update; %1 is the stage and how much was done.</extracomment>
        <translation>Detenido: %1</translation>
    </message>
</context>
<context>
    <name>UpdateWords</name>
    <message>
        <source>Erasing all memory, up to %1 s</source>
        <extracomment>While the whole flash is erased in one go: %1 is the longest it may take, in seconds.</extracomment>
        <translation>Borrando toda la memoria, hasta %1 s</translation>
    </message>
    <message>
        <source>Erasing</source>
        <extracomment>Stage of an update: the instrument&apos;s flash is being erased.</extracomment>
        <translation>Borrado</translation>
    </message>
    <message>
        <source>Programming</source>
        <extracomment>Stage of an update: the firmware is being written to the instrument.</extracomment>
        <translation>Programación</translation>
    </message>
    <message>
        <source>Verifying</source>
        <extracomment>Stage of an update: the written firmware is being read back and compared.</extracomment>
        <translation>Verificación</translation>
    </message>
    <message>
        <source>Writing the success flag</source>
        <extracomment>Stage of an update: the mark that tells the boot loader the firmware is complete.</extracomment>
        <translation>Escritura del indicador de éxito</translation>
    </message>
    <message>
        <source>Reading</source>
        <extracomment>Stage of an update: the instrument&apos;s memory is being read.</extracomment>
        <translation>Lectura</translation>
    </message>
    <message>
        <source>Comparing</source>
        <extracomment>Stage of an update: what was read is being compared with the file.</extracomment>
        <translation>Comparación</translation>
    </message>
    <message>
        <source>Updating</source>
        <extracomment>Stage of an update that is none of the named ones.</extracomment>
        <translation>Actualización</translation>
    </message>
    <message>
        <source>%1 of %2 pages differ</source>
        <extracomment>%1 is how many of the instrument&apos;s flash pages differ from the file, %2 how many pages the file covers.</extracomment>
        <translation>%1 de %2 páginas difieren</translation>
    </message>
    <message>
        <source>Verified: %1 of %2 pages were rewritten</source>
        <extracomment>After a successful update: %1 pages were erased, written and read back, of the %2 pages the file covers.</extracomment>
        <translation>Verificado: se reescribieron %1 de %2 páginas</translation>
    </message>
    <message>
        <source>Already up to date.</source>
        <extracomment>After a successful update that found the instrument already holding this firmware and rewrote nothing.</extracomment>
        <translation>Ya está actualizado.</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>TessaroStation PRO Firmware Updater v%1</source>
        <extracomment>%1 is the application&apos;s version, such as 0.1.3.</extracomment>
        <translation>Actualizador de firmware de TessaroStation PRO v%1</translation>
    </message>
</context>
</TS>
