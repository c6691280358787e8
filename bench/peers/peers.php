<?php
// Times PHP's string functions on the benchmark's input files, doing the jobs the
// plugin's methods do.
//
// Usage: php peers.php INPUT_DIR
// Prints one tab-separated line per measurement:
//   peer  job  size  bytes_per_second  seconds_per_call  bytes_per_call
// where job is the plugin row it compares with and size the row's size (bytes, or units
// for the similarity pairs). Each measurement is the best of three timed batches: at
// 64 KiB a batch runs for a quarter of a second, at 16 MiB it is one call.

ini_set('memory_limit', '-1');

function best_time(callable $call, bool $slow): float {
    if ($slow) {
        $best = INF;
        for ($r = 0; $r < 3; ++$r) {
            $t0 = hrtime(true);
            $call();
            $best = min($best, (hrtime(true) - $t0) / 1e9);
        }
        return $best;
    }
    $n = 1;
    while (true) {
        $t0 = hrtime(true);
        for ($i = 0; $i < $n; ++$i) $call();
        $spent = (hrtime(true) - $t0) / 1e9;
        if ($spent >= 0.05) break;
        $n *= 4;
    }
    $n = max(1, (int)($n * 0.25 / $spent));
    $best = INF;
    for ($r = 0; $r < 3; ++$r) {
        $t0 = hrtime(true);
        for ($i = 0; $i < $n; ++$i) $call();
        $best = min($best, (hrtime(true) - $t0) / 1e9 / $n);
    }
    return $best;
}

function report(string $peer, string $job, int $size, int $bytes, float $seconds): void {
    printf("%s\t%s\t%d\t%.6g\t%.6g\t%d\n", $peer, $job, $size, $bytes / $seconds, $seconds, $bytes);
}

$dir = $argv[1];
$same = fn($s) => $s;
$utf16 = fn($s) => mb_convert_encoding($s, 'UTF-16LE', 'UTF-8');
// job, peer, input kind, prepare input, call
$jobs = [
    ['EncodingToHex', 'php bin2hex', 'random', $same, fn($s) => bin2hex($s)],
    ['DecodingFromHex', 'php hex2bin', 'hex', $same, fn($s) => hex2bin($s)],
    ['EncodingToHTML', 'php htmlentities', 'mixed', $same,
        fn($s) => htmlentities($s, ENT_QUOTES | ENT_HTML401, 'UTF-8')],
    ['DecodingFromHTML', 'php html_entity_decode', 'entities', $same,
        fn($s) => html_entity_decode($s, ENT_QUOTES | ENT_HTML5, 'UTF-8')],
    ['EncodingToQuotedPrintable', 'php quoted_printable_encode', 'mixed', $same,
        fn($s) => quoted_printable_encode($s)],
    ['DecodingFromQuotedPrintable', 'php quoted_printable_decode', 'quoted', $same,
        fn($s) => quoted_printable_decode($s)],
    ['EncodingToURL', 'php rawurlencode', 'mixed', $same, fn($s) => rawurlencode($s)],
    ['EncodingToURL/options1', 'php urlencode', 'prose', $same, fn($s) => urlencode($s)],
    ['DecodingFromURL', 'php rawurldecode', 'percent', $same, fn($s) => rawurldecode($s)],
    ['DecodingFromURL/options1', 'php urldecode', 'percent', $same, fn($s) => urldecode($s)],
    ['RemoveHTMLTags', 'php strip_tags', 'markup', $same, fn($s) => strip_tags($s)],
    ['EncodingToISO8859', 'php mb_convert_encoding', 'latin1', $same,
        fn($s) => mb_convert_encoding($s, 'ISO-8859-1', 'UTF-8')],
    ['DecodingFromISO8859', 'php mb_convert_encoding', 'random', $same,
        fn($s) => mb_convert_encoding($s, 'UTF-8', 'ISO-8859-1')],
    ['EncodingToCP1252', 'php mb_convert_encoding', 'latin1', $same,
        fn($s) => mb_convert_encoding($s, 'Windows-1252', 'UTF-8')],
    ['DecodingFromCP1252', 'php mb_convert_encoding', 'random', $same,
        fn($s) => mb_convert_encoding($s, 'UTF-8', 'Windows-1252')],
    ['UnicodeString', 'php mb_convert_encoding', 'mixed', $same,
        fn($s) => mb_convert_encoding($s, 'UTF-16LE', 'UTF-8')],
    ['NativeString', 'php mb_convert_encoding', 'mixed', $utf16,
        fn($s) => mb_convert_encoding($s, 'UTF-8', 'UTF-16LE')],
];
foreach ($jobs as [$job, $peer, $kind, $prepare, $call]) {
    foreach ([65536, 16 << 20] as $size) {
        $data = file_get_contents("$dir/{$kind}_$size.txt");
        $arg = $prepare($data);
        $seconds = best_time(fn() => $call($arg), $size > 65536);
        report($peer, $job, $size, strlen($data), $seconds);
    }
}
foreach ([8, 16, 64, 1000, 4096, 10000] as $units) {
    $a = file_get_contents("$dir/pair_{$units}_a.txt");
    $b = file_get_contents("$dir/pair_{$units}_b.txt");
    $seconds = best_time(fn() => levenshtein($a, $b), $units >= 4096);
    report('php levenshtein', 'LevenshteinDistance', $units, strlen($a) + strlen($b), $seconds);
}
