#!/usr/bin/perl -w
# logstat.pl - summarise an access log by host, status and hour.
#
# Usage: logstat.pl [-t top] [-s status] logfile ...

use strict;
use vars qw($VERSION %opt);
use constant DEFAULT_TOP => 10;
use Getopt::Std;

$VERSION = '0.42';

my %hits;      # host => number of requests
my %bytes;     # host => bytes sent
my %status;    # status code => count
my @hours = (0) x 24;
my ($lines, $bad) = (0, 0);

getopts('t:s:v', \%opt) or die "usage: $0 [-t top] [-s status] logfile ...\n";
my $top = $opt{t} || DEFAULT_TOP;
my $only = defined $opt{s} ? $opt{s} : '';

@ARGV = ('-') unless @ARGV;

foreach my $file (@ARGV) {
    local *LOG;
    open(LOG, $file) or do {
        warn "cannot open $file: $!\n";
        next;
    };
    while (my $line = <LOG>) {
        chomp $line;
        $lines++;
        my ($host, $when, $req, $code, $size) = parse_line($line);
        unless (defined $host) {
            $bad++;
            print STDERR "skipped line $.: $line\n" if $opt{v};
            next;
        }
        next if length $only and $code ne $only;
        $hits{$host}++;
        $bytes{$host} += $size eq '-' ? 0 : $size;
        $status{$code}++;
        $hours[$1]++ if $when =~ /:(\d\d):\d\d:\d\d/;
    }
    close(LOG);
}

report();
exit($bad > $lines / 2 ? 1 : 0);

# Splits one line of the common log format. Gives an empty list when the
# line does not look like one.
sub parse_line {
    my $line = shift;
    return () unless $line =~ m/^(\S+) \S+ \S+ \[([^\]]+)\] "([^"]*)" (\d{3}) (\S+)/;
    return ($1, $2, $3, $4, $5);
}

sub report {
    my @order = sort { $hits{$b} <=> $hits{$a} or $a cmp $b } keys %hits;
    splice(@order, $top) if @order > $top;

    printf "%-30s %8s %12s\n", 'host', 'requests', 'bytes';
    foreach my $host (@order) {
        printf "%-30s %8d %12s\n", $host, $hits{$host}, commify($bytes{$host});
    }
    print "\n";

    foreach my $code (sort { $a <=> $b } keys %status) {
        my $pct = 100 * $status{$code} / ($lines - $bad || 1);
        printf "%s  %6d  %5.1f%%\n", $code, $status{$code}, $pct;
    }
    print "\n";

    my $max = 0;
    for (@hours) { $max = $_ if $_ > $max }
    for my $h (0..23) {
        my $bar = $max ? '#' x int(40 * $hours[$h] / $max) : '';
        printf "%02d %s\n", $h, $bar;
    }
    print "$lines lines, $bad not understood\n" if $bad;
}

# 1234567 => 1,234,567
sub commify {
    my $n = reverse shift;
    $n =~ s/(\d\d\d)(?=\d)(?!\d*\.)/$1,/g;
    return scalar reverse $n;
}

sub usage_text {
    my $name = $0;
    $name =~ s{.*/}{};
    return join("\n",
        "usage: $name [-t top] [-s status] logfile ...",
        "  -t top     number of hosts to list (default " . DEFAULT_TOP . ")",
        "  -s status  count only requests with this status",
        "  -v         report lines that cannot be read",
        '');
}

END {
    $? ||= 0;
    print STDERR "done after ", time - $^T, " seconds\n" if $opt{v} and $^T;
}
