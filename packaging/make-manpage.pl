#!/usr/bin/perl
# Writes a program's manual page from what the program itself says: help2man turns its
# --help and --version into the page; each subcommand listed under "Subcommands:" gets
# its own part under COMMANDS, made from "PROGRAM SUBCOMMAND --help". So a new option or
# subcommand appears in the page without an edit here. Hand-written text (FILES, SEE
# ALSO, ...) comes from an optional .h2m file next to this script.
#
#   make-manpage.pl HELP2MAN PROGRAM SUMMARY OUTPUT [STATIC.h2m]
use strict;
use warnings;

my ($help2man, $program, $summary, $output, $static) = @ARGV;
die "usage: make-manpage.pl HELP2MAN PROGRAM SUMMARY OUTPUT [STATIC.h2m]\n" unless defined $output;
(my $name = $program) =~ s{.*/}{};

sub run_help {
    my @command = @_;
    open(my $pipe, '-|', @command) or die "$name: cannot run @command: $!\n";
    local $/;
    my $text = <$pipe> // '';
    close($pipe) or die "$name: @command failed\n";
    return $text;
}

# Text for a roff line: backslashes and a leading dot or quote made harmless.
sub roff {
    my ($text) = @_;
    $text =~ s/\\/\\e/g;
    $text =~ s/^([.'])/\\&$1/;
    return $text;
}

sub bold_option {
    my ($text) = @_;
    $text = roff($text);
    $text =~ s/-/\\-/g;
    return "\\fB$text\\fR";
}

# The subcommands' parts: usage as a subheading, the description, then each item (an
# indented name with its description starting in the column where "--help"'s does). An
# option group ("[Option Group: NAME]", its description, then "Options:" and its items
# indented two further) becomes a paragraph followed by its items.
sub subcommand_part {
    my ($sub) = @_;
    my @lines = split /\n/, run_help($program, $sub, '--help');
    my ($column) = map { /^(\s*-h,\s*--help\s+)\S/ ? length($1) : () } @lines;
    $column //= 0;
    my ($usage, @description, @blocks);
    my ($extra, $group_header) = (0, 0);
    for my $line (@lines) {
        my $at = $column + $extra;
        if ($line =~ /^Usage:\s*(.*)$/) {
            $usage = $1;
        } elsif (!defined $usage) {
            push @description, $line if $line =~ /\S/;
        } elsif ($line =~ /^\[Option Group: (.*)\]\s*$/) {
            push @blocks, {group => $1, text => ''};
            ($extra, $group_header) = (2, 1);
        } elsif ($line =~ /^\S.*:\s*$/) {
            ($extra, $group_header) = (0, 0);
        } elsif ($group_header && $line =~ /^\s+Options:\s*$/) {
            $group_header = 0;
        } elsif ($group_header) {
            (my $text = $line) =~ s/^\s+|\s+$//g;
            $blocks[-1]{text} .= ($blocks[-1]{text} eq '' ? '' : ' ') . $text if $text ne '';
        } elsif ($column && $line =~ /^ {$at}\s*(\S.*)$/ && @blocks && exists $blocks[-1]{item}) {
            $blocks[-1]{text} .= ($blocks[-1]{text} eq '' ? '' : ' ') . $1;
        } elsif ($line =~ /^ {2,}\S/) {
            # A name that reaches the column has its description on the next lines.
            my $split = $column && length($line) > $at && substr($line, $at - 1, 1) eq ' ';
            my ($item, $text) = $split ? (substr($line, 0, $at), substr($line, $at)) : ($line, '');
            $item =~ s/^\s+|\s+$//g;
            $text =~ s/^\s+|\s+$//g;
            push @blocks, {item => $item, text => $text};
        }
    }
    my $part = ".SS \"" . roff($usage // "$name $sub") . "\"\n";
    $part .= roff($_) . "\n" for @description;
    for my $b (@blocks) {
        if (exists $b->{group}) {
            $part .= ".PP\n\\fI" . roff($b->{group}) . "\\fR: " . roff($b->{text}) . "\n";
        } else {
            $part .= ".TP\n" . bold_option($b->{item}) . "\n" . roff($b->{text}) . "\n";
        }
    }
    return $part;
}

my $help = run_help($program, '--help');
my @subcommands;
if ($help =~ /^Subcommands:\s*\n((?:  \S.*\n?)+)/mi) {
    @subcommands = map { /^  (\S+)/ ? $1 : () } split /\n/, $1;
}

# help2man writes the page in its locale's character set: UTF-8, as the programs speak.
my @command = ($help2man, '--no-info', '--locale', 'C.UTF-8', '--name', $summary, '--output', $output);
if (@subcommands) {
    my $generated = "$output.h2m";
    open(my $out, '>', $generated) or die "$name: cannot write $generated: $!\n";
    print $out "[COMMANDS]\n";
    print $out subcommand_part($_) for @subcommands;
    close($out) or die "$name: cannot write $generated: $!\n";
    push @command, '--include', $generated;
}
push @command, '--include', $static if defined $static && -f $static;
system(@command, $program) == 0 or die "$name: help2man failed\n";
