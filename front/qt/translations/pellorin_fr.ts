<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>WineFileDialog</name>
    <message>
        <source>Pet files with unusual letters in their names</source>
        <translation>Fichiers pet dont le nom contient des lettres inhabituelles</translation>
    </message>
    <message>
        <source>Pet files with unusual letters in their names:</source>
        <translation>Fichiers pet dont le nom contient des lettres inhabituelles :</translation>
    </message>
</context>
</TS>
