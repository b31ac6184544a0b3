<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>WineFileDialog</name>
    <message>
        <source>Pet files with unusual letters in their names</source>
        <translation>Pet-Dateien mit ungewöhnlichen Buchstaben im Namen</translation>
    </message>
    <message>
        <source>Pet files with unusual letters in their names:</source>
        <translation>Pet-Dateien mit ungewöhnlichen Buchstaben im Namen:</translation>
    </message>
</context>
</TS>
